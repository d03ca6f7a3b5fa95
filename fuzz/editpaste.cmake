qel_fuzz(editpaste SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_editpaste.cpp DEPS gui platform_window
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_editpaste.cpp)
