qel_fuzz(helpformat SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_helpformat.cpp DEPS game_gui
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_helpformat.cpp)
