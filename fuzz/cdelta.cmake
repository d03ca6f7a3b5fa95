qel_fuzz(cdelta SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cdelta.cpp
         DEPS game_core game_world script entity entity_actor stream file dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_cdelta.cpp)
