qel_fuzz(actorcommand SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_actorcommand.cpp
         DEPS game_world entity entity_actor entity_collectable entity_usable game_core game_net script
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_actorcommand.cpp)
