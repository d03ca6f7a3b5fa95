qel_fuzz(style SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_style.cpp DEPS style font display format filemanager dictionary
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_style.cpp)
# The font strip and cursor images are made by the tests' interface-file helpers.
target_link_libraries(fuzz_style PRIVATE qel_test_support)
