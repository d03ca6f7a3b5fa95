qel_bench(string SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StringBench.cpp DEPS string)
