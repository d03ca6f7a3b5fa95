qel_fuzz(gameevent SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gameevent.cpp
         DEPS game_world script entity entity_ai game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_gameevent.cpp)
