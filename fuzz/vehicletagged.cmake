qel_fuzz(vehicletagged SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vehicletagged.cpp
         DEPS game_world script entity entity_ai game_core stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_vehicletagged.cpp)
