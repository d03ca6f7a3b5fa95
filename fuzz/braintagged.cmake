qel_fuzz(braintagged SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_braintagged.cpp
         DEPS game_world script entity entity_ai game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_braintagged.cpp)
