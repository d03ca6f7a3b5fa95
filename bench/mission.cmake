qel_bench(mission SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MissionBench.cpp WORLD DEPS file status)
