qel_fuzz(brainbinary SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_brainbinary.cpp
         DEPS game_world script entity entity_ai game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_brainbinary.cpp)
