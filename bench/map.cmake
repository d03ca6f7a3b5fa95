qel_bench(map SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MapBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MapLoadBench.cpp DEPS map)
