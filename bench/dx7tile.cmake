qel_bench(dx7tile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Dx7TileBench.cpp DEPS display event)
