qel_fuzz(entitychunk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_entitychunk.cpp DEPS game_world script entity stream file
         status SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_entitychunk.cpp)
