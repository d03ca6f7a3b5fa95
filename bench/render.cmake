# The scene's tile files go to a temporary folder of the test support.
if(TARGET qel_test_support)
  qel_bench(render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RenderBench.cpp DEPS render render_dx7 display event entity test_support)
endif()
