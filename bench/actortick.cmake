qel_bench(actortick SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ActorTickBench.cpp WORLD DEPS entity_actor)
