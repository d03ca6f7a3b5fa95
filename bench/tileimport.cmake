# The render set goes to a temporary drive of the test support.
if(TARGET qel_test_support)
  qel_bench(tileimport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TileImportBench.cpp DEPS tile_tool test_support)
  target_link_libraries(bench_tileimport PRIVATE PNG::PNG)
endif()
