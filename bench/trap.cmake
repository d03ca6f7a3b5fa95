qel_bench(trap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TrapBench.cpp WORLD DEPS entity_collectable)
