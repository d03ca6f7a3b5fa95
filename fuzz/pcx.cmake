qel_fuzz(pcx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pcx.cpp DEPS format
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_pcx.cpp)
