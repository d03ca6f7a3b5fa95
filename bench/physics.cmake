qel_bench(physics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsBench.cpp WORLD)
