qel_bench(trigger SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TriggerBench.cpp DEPS script game_world entity)
