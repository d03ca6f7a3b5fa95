qel_bench(planner SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlannerBench.cpp WORLD DEPS entity_actor)
