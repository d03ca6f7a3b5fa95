// Tests that read whole missions of the starter data: the file manager and the
// dictionary over the starter folder, the image formats, the entity classes
// and the rule tables; all reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"

class StarterDataReadTest : public testing::Test {
protected:
    StarterDataReadTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        imageFormatManager().addStandardDevices();
        registerEntityClasses();
        gameData().load();
    }
    ~StarterDataReadTest() override {
        gameData().resetForTests();
        imageFormatManager().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
    }

    /// Every mission file of the starter data, below its folder, sorted.
    static std::vector<std::string> starterMissionPaths() {
        std::vector<std::string> paths;
        const std::filesystem::path root(QEL_STARTER_DATA);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().extension() == ".mis")
                paths.push_back(std::filesystem::relative(entry.path(), root).generic_string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private:
    Dictionary::FileOpener previousOpener_;
};
