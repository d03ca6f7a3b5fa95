qel_fuzz(dpnetwork SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dpnetwork.cpp DEPS network
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_dpnetwork.cpp)
