qel_fuzz(worldrecords SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_worldrecords.cpp DEPS game_world script entity entity_ai stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_worldrecords.cpp)
