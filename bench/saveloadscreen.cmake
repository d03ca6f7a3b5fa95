qel_bench(saveloadscreen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SaveLoadScreenBench.cpp
  DEPS game_saveload filemanager file platform_fs)
