qel_bench(attack SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AttackBench.cpp DEPS game_core game_world script entity)
