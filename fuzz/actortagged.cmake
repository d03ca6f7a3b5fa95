qel_fuzz(actortagged SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_actortagged.cpp
         DEPS game_world script entity entity_actor game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_actortagged.cpp)
