#pragma once
// A fixture whose file manager searches only a temporary data folder.

#include <gtest/gtest.h>

#include "engine/filemanager/FileManager.h"
#include "tests/support/TempDir.h"

class DataFolderTest : public testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data.path().c_str()));
    }
    void TearDown() override { fileManager().resetForTests(); }

    testsupport::TempDir data;
};
