qel_fuzz(triggerproperty SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_triggerproperty.cpp DEPS script entity stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_triggerproperty.cpp)
