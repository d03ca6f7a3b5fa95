qel_fuzz(cursor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cursor.cpp DEPS display format filemanager image file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_cursor.cpp)
# The cursor image is made by the tests' interface-file helpers.
target_link_libraries(fuzz_cursor PRIVATE qel_test_support)
