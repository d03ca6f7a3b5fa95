qel_bench(stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StreamBench.cpp DEPS stream)
