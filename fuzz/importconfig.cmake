qel_fuzz(importconfig SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_importconfig.cpp DEPS dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_importconfig.cpp)
