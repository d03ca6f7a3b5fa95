qel_bench(lockstep SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LockstepBench.cpp DEPS game_net game_world entity script filemanager dictionary)
# The starter data tree, whose demo mission is run.
target_compile_definitions(bench_lockstep PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
