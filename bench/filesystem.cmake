qel_bench(filesystem
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FileSystemBench.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/ZipWriter.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/TempDir.cpp
  DEPS filemanager)
