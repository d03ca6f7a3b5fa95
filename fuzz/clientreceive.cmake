qel_fuzz(clientreceive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_clientreceive.cpp
         DEPS game_net script game_world entity entity_actor network
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_clientreceive.cpp)
