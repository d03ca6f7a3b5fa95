qel_bench(inventory_panel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InventoryPanelBench.cpp WORLD DEPS game_screens entity_collectable entity_usable)
