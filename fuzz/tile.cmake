qel_fuzz(tile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tile.cpp DEPS map image stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_tile.cpp)
