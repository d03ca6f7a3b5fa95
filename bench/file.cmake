qel_bench(file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FileBench.cpp DEPS file)
