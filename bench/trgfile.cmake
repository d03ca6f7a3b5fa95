qel_bench(trgfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TrgFileBench.cpp WORLD DEPS campaign entity_actor stream file)
