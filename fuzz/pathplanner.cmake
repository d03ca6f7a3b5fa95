qel_fuzz(pathplanner SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pathplanner.cpp
         DEPS game_world script entity entity_actor game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_pathplanner.cpp)
