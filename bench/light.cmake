qel_bench(light SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LightBench.cpp WORLD)
