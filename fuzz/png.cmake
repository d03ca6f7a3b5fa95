qel_fuzz(png SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_png.cpp DEPS format
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_png.cpp)
