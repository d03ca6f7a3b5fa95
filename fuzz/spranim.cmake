qel_fuzz(spranim SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_spranim.cpp DEPS sprite
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_spranim.cpp)
