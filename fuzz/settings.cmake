qel_fuzz(settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings.cpp DEPS common
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_settings.cpp)
