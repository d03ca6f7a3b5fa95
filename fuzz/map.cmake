qel_fuzz(map SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_map.cpp DEPS map stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_map.cpp)
