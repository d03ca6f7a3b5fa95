qel_fuzz(sprite SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sprite.cpp DEPS sprite sprite_editor
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_sprite.cpp)
