qel_fuzz(ruletables SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ruletables.cpp
         DEPS game_core entity game_world dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_ruletables.cpp)
