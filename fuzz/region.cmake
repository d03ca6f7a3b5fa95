qel_fuzz(region SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_region.cpp DEPS map stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_region.cpp)
