qel_bench(trgfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TrgFileBench.cpp DEPS script game_world campaign entity_actor stream file)
