qel_bench(entitysave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EntitySaveBench.cpp DEPS game_world script entity status)
