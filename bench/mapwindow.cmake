# The scene's tile files go to a temporary folder of the test support.
if(TARGET qel_test_support)
  qel_bench(mapwindow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MapWindowBench.cpp WORLD DEPS game_map_view test_support)
endif()
