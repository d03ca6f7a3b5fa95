qel_fuzz(campaignfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_campaignfile.cpp DEPS campaign format stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_campaignfile.cpp)
