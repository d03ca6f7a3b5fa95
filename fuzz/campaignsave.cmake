qel_fuzz(campaignsave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_campaignsave.cpp DEPS campaign save_header stream file filemanager
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_campaignsave.cpp)
