qel_fuzz(saveheader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_saveheader.cpp DEPS save_header image stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_saveheader.cpp)
