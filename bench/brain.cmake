qel_bench(brain SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BrainBench.cpp WORLD DEPS entity_actor entity_ai)
