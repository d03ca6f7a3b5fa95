qel_fuzz(image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_image.cpp DEPS format image stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_image.cpp)
