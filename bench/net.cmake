qel_bench(net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetBench.cpp WORLD)
