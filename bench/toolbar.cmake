qel_bench(toolbar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ToolBarBench.cpp DEPS wtoolbar)
