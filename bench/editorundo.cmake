qel_bench(editor_undo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EditorUndoBench.cpp DEPS editor)
