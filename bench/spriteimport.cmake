qel_bench(spriteimport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SpriteImportBench.cpp DEPS sprite format filemanager)
target_compile_definitions(bench_spriteimport PRIVATE QEL_STARTER_DATA="${PROJECT_SOURCE_DIR}/data/core")
