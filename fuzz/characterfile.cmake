qel_fuzz(characterfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_characterfile.cpp
         DEPS game_world script entity entity_actor game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_characterfile.cpp)
