# The view's markers, rings and frame corners come from the starter data.
qel_bench(worldmap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldMapBench.cpp DEPS campaign_world_map style)
target_compile_definitions(bench_worldmap PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
