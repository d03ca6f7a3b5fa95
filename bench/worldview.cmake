# The scene's tile files go to a temporary folder of the test support.
if(TARGET qel_test_support)
  qel_bench(worldview SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldViewBench.cpp DEPS game_screens game_net test_support)
endif()
