qel_bench(actortick SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ActorTickBench.cpp DEPS entity_actor game_world game_net entity)
