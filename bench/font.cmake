qel_bench(font SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FontBench.cpp DEPS font)
