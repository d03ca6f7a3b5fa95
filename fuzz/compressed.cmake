qel_fuzz(compressed SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_compressed.cpp DEPS file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_compressed.cpp)
