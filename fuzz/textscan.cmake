qel_fuzz(textscan SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_textscan.cpp DEPS stream
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_textscan.cpp)
