qel_bench(sneak SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SneakBench.cpp WORLD DEPS game_core entity_actor)
