qel_bench(threatlevels SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ThreatLevelsBench.cpp WORLD DEPS game_screens game_core)
