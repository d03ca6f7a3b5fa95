qel_fuzz(soundzones SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_soundzones.cpp DEPS editor game_world stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_soundzones.cpp)
