qel_bench(gfx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GfxBench.cpp DEPS platform_gfx3d)
