qel_bench(campaignsave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CampaignSavedGameBench.cpp
  DEPS campaign save_header filemanager file platform_fs)
