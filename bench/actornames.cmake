qel_bench(actornames SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ActorNamesBench.cpp DEPS entity_actor string)
