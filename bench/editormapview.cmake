# The scene's tile files go to a temporary folder of the test support.
if(TARGET qel_test_support)
  qel_bench(editor_map_view SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EditorMapViewBench.cpp WORLD DEPS editor test_support)
endif()
