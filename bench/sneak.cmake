qel_bench(sneak SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SneakBench.cpp DEPS game_core game_world script entity entity_actor)
