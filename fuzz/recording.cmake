qel_fuzz(recording SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_recording.cpp DEPS game_net script stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_recording.cpp)
