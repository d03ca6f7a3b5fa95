qel_fuzz(language SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_language.cpp DEPS common
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_language.cpp)
