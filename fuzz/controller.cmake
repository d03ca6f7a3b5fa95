qel_fuzz(controller SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_controller.cpp
         DEPS game_world script entity entity_ai game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_controller.cpp)
