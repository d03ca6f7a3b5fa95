qel_bench(movie SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MovieBench.cpp
          ${PROJECT_SOURCE_DIR}/data/generators/movie/StarterClip.cpp DEPS platform_movie)
