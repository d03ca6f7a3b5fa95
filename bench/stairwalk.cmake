if(TARGET qel_test_support)
  qel_bench(stairwalk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StairWalkBench.cpp WORLD DEPS game_screens test_support)
endif()
