qel_bench(gui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GuiBench.cpp DEPS gui)
