qel_fuzz(disclocator SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_disclocator.cpp DEPS common
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_disclocator.cpp)
