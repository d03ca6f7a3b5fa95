qel_bench(threatlevels SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ThreatLevelsBench.cpp
          DEPS game_screens game_net game_world game_core entity)
