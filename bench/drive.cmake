qel_bench(drive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DriveBench.cpp DEPS game_world script entity entity_actor)
