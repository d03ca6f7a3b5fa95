qel_fuzz(commandframe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_commandframe.cpp DEPS game_net script
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_commandframe.cpp)
