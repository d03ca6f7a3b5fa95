qel_fuzz(movie SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_movie.cpp DEPS platform_movie
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_movie.cpp)
target_sources(seedgen_movie PRIVATE ${PROJECT_SOURCE_DIR}/data/generators/movie/StarterClip.cpp)
