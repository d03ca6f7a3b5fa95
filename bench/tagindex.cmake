qel_bench(tagindex SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TagIndexBench.cpp DEPS game_world)
