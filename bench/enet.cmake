qel_bench(enet SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EnetBench.cpp DEPS network platform_net)
