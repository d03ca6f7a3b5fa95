qel_bench(space SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SpaceBench.cpp DEPS game_world game_net entity)
