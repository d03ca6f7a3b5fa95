# The scene's tile files go to a temporary folder of the test support.
if(TARGET qel_test_support)
  qel_bench(worldview SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldViewBench.cpp WORLD DEPS game_screens test_support)
endif()
