qel_fuzz(dictinclude SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dictinclude.cpp DEPS dictionary file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_dictinclude.cpp)
