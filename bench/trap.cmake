qel_bench(trap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TrapBench.cpp DEPS game_world script entity entity_collectable)
