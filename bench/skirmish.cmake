qel_bench(skirmish SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SkirmishBench.cpp
          DEPS skirmish_generator game_core game_net game_world entity filemanager dictionary file)
# The starter data tree, whose fighters' sprite and AI tables the skirmish uses.
target_compile_definitions(bench_skirmish PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
