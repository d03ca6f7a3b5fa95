qel_bench(blast SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BlastBench.cpp DEPS game_world script entity)
