qel_fuzz(recordedinput SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_recordedinput.cpp DEPS game_net script gui stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_recordedinput.cpp)
