qel_bench(replay SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ReplayBench.cpp DEPS main_menu game_net game_world entity filemanager dictionary)
# The starter data tree, whose demo mission is recorded and replayed.
target_compile_definitions(bench_replay PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
