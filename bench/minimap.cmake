qel_bench(minimap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MinimapBench.cpp WORLD DEPS game_map_view)
