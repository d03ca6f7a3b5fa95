qel_fuzz(campaigntable SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_campaigntable.cpp DEPS campaign dictionary file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_campaigntable.cpp)
