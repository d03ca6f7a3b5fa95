qel_fuzz(portraitlist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_portraitlist.cpp DEPS character
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_portraitlist.cpp)
