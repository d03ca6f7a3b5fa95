qel_bench(image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImageBench.cpp DEPS image)
