qel_fuzz(tga SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tga.cpp DEPS format
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_tga.cpp)
