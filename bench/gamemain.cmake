qel_bench(game_main SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GameMainBench.cpp WORLD
          DEPS game_screens game_core filemanager dictionary game_map_view)
# The starter data tree: the skirmish, its fighters' sprites and the bar's picture.
target_compile_definitions(bench_game_main PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
