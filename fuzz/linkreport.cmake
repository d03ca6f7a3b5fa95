qel_fuzz(linkreport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_linkreport.cpp DEPS layers)
