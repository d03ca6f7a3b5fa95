// A World over the starter data: entity classes registered, the rule tables
// loaded, the dictionary reading through the file manager; everything the
// test made is removed and the globals are reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"

class StarterDataWorldTest : public testing::Test {
protected:
    StarterDataWorldTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })),
          current_(&world) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        gameData().load();
        world.reset();
    }
    ~StarterDataWorldTest() override {
        missiongen::removeAllEntities(world);
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    World world;

private:
    Dictionary::FileOpener previousOpener_;
    CurrentWorld current_;
};
