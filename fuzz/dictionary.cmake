qel_fuzz(dictionary SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dictionary.cpp DEPS dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_dictionary.cpp)
target_compile_definitions(seedgen_dictionary PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
