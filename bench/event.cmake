qel_bench(event SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EventBench.cpp DEPS event)
