qel_fuzz(soundsniff SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_soundsniff.cpp DEPS platform_sound
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_soundsniff.cpp)
