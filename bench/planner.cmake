qel_bench(planner SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlannerBench.cpp DEPS entity_actor entity game_world game_net)
