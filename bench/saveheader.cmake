# The scene's tile files go to a temporary folder of the test support.
if(TARGET qel_test_support)
  qel_bench(saveheader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SaveHeaderBench.cpp WORLD
    DEPS save_header_world game_map_view test_support)
endif()
