qel_bench(campaignimport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CampaignImportBench.cpp DEPS campaign_editor)
