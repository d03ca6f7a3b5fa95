qel_fuzz(loopback SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_loopback.cpp DEPS network
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_loopback.cpp)
