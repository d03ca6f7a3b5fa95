qel_fuzz(trgfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_trgfile.cpp DEPS script entity stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_trgfile.cpp)
