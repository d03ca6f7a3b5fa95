qel_fuzz(tileset SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tileset.cpp DEPS editor map filemanager stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_tileset.cpp)
