qel_fuzz(actorbinary SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_actorbinary.cpp
         DEPS game_world script entity entity_actor entity_collectable game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_actorbinary.cpp)
