qel_fuzz(framereplay SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_framereplay.cpp DEPS game_net script stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_framereplay.cpp)
