qel_fuzz(mission SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mission.cpp DEPS game_world game_net script entity entity_ai stream
         file status SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_mission.cpp)
