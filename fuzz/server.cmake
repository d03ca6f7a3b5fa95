qel_fuzz(server SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_server.cpp DEPS game_net script game_world entity network
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_server.cpp)
