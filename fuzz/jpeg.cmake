qel_fuzz(jpeg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_jpeg.cpp DEPS format
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_jpeg.cpp)
