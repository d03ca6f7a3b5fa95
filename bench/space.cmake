qel_bench(space SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SpaceBench.cpp WORLD)
