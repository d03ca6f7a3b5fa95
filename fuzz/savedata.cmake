qel_fuzz(savedata SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_savedata.cpp DEPS game_world game_net script entity entity_ai stream
         file SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_savedata.cpp)
