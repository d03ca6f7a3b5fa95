qel_fuzz(entityfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_entityfile.cpp DEPS game_world script entity stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_entityfile.cpp)
