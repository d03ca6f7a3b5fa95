qel_bench(editor_fill SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EditorFillBench.cpp DEPS editor)
