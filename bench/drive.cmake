qel_bench(drive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DriveBench.cpp WORLD DEPS entity_actor)
