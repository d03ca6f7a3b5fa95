if(TARGET qel_test_support)
  qel_bench(stairwalk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StairWalkBench.cpp DEPS game_screens game_net test_support)
endif()
