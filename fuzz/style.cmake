qel_fuzz(style SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_style.cpp DEPS style font display format filemanager dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_style.cpp)
