qel_bench(format SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FormatBench.cpp DEPS format filemanager)
