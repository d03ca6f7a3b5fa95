qel_bench(world SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldBench.cpp WORLD)
