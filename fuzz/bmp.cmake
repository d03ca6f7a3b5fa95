qel_fuzz(bmp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_bmp.cpp DEPS format
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_bmp.cpp)
