qel_bench(minimap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MinimapBench.cpp DEPS game_map_view game_world script entity)
