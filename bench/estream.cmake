qel_bench(estream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EntityStreamBench.cpp DEPS entity stream file)
