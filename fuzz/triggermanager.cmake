qel_fuzz(triggermanager SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_triggermanager.cpp DEPS script entity stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_triggermanager.cpp)
