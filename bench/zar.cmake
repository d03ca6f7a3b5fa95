qel_bench(zar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ZarBench.cpp DEPS image)
