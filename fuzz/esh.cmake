qel_fuzz(esh SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_esh.cpp DEPS entity stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_esh.cpp)
