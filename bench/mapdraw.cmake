qel_bench(mapdraw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MapDrawBench.cpp DEPS map)
