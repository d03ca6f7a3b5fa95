qel_fuzz(combatmessage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_combatmessage.cpp
         DEPS game_core entity game_world stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_combatmessage.cpp)
