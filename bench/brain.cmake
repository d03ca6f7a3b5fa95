qel_bench(brain SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BrainBench.cpp DEPS entity_actor entity_ai game_world game_net entity)
