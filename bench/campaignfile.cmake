qel_bench(campaignfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CampaignFileBench.cpp DEPS campaign format stream file)
