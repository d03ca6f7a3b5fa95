qel_fuzz(clip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_clip.cpp DEPS map filemanager stream file
         SEEDGEN ${CMAKE_CURRENT_SOURCE_DIR}/seedgen_clip.cpp)
