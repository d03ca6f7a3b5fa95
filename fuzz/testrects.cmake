qel_fuzz(testrects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_testrects.cpp DEPS common window
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_testrects.cpp)
