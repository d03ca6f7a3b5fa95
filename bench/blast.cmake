qel_bench(blast SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BlastBench.cpp WORLD)
