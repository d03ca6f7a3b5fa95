qel_fuzz(dictionary SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dictionary.cpp DEPS dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_dictionary.cpp)
