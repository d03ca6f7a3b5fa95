qel_bench(mission SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MissionBench.cpp DEPS game_world entity game_net file status)
