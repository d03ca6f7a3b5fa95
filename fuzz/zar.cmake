qel_fuzz(zar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_zar.cpp DEPS image
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_zar.cpp)
