qel_fuzz(zip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_zip.cpp DEPS file_zip
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_zip.cpp)
# The seeds are written with the tests' in-memory zip writer.
target_link_libraries(seedgen_zip PRIVATE qel_test_support)
