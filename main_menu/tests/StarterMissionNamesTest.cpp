// What a player reads over a thing in a starter mission: the hover label over
// a door, a chest or an item on the ground, and an item's name in a hand or a
// pack. A name comes from the text tables by the thing's kind; a kind without
// a text shows no label at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/file/File.h"
#include "engine/object/Ref.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/CombatText.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"

namespace {

class StarterMissionNamesTest : public StarterDataReadTest {
protected:
    StarterMissionNamesTest() { Language::load(String("locale")); }
    ~StarterMissionNamesTest() override { Language::resetForTests(); }
};

TEST_F(StarterMissionNamesTest, everyThingAPlayerHoversOrCarriesInAStarterMissionHasAName) {
    std::size_t checked = 0;
    for (const std::string& path : starterMissionPaths()) {
        SCOPED_TRACE(path);
        const menutest::RunWorld run;
        Ref<File> file = fileManager().openRef(String(path.c_str()), 1);
        ASSERT_TRUE(file);
        ASSERT_TRUE(theWorld->readWorldFile(file.get(), true, nullptr, nullptr));
        std::vector<std::string> nameless;
        for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
            Entity* entity = liveEntity(theWorld->handleOfSlot(slot));
            // Characters are named by their kind itself; scenery is never hovered.
            if (entity == nullptr || entity->isActor() || entity->isEffect()) continue;
            const bool shown = entity->isCollectable() || !entity->spritePath.empty();
            if (!shown) continue;
            ++checked;
            if (entityDisplayName(entity).empty()) nameless.emplace_back(entity->displayName.c_str());
        }
        std::string list;
        for (const std::string& kind : nameless) list += "\"" + kind + "\" ";
        EXPECT_TRUE(nameless.empty()) << list;
    }
    EXPECT_GE(checked, 20u);
}

// The game bar, the speech window and the squad panels show a character's
// portrait by its name: a character a starter mission places without one
// showed an empty frame (the outpost's trader in the speech window).
TEST_F(StarterMissionNamesTest, everyCharacterAStarterMissionPlacesHasAPortrait) {
    std::vector<std::string> missing;
    std::size_t checked = 0;
    for (const std::string& path : starterMissionPaths()) {
        const menutest::RunWorld run;
        Ref<File> file = fileManager().openRef(String(path.c_str()), 1);
        ASSERT_TRUE(file) << path;
        ASSERT_TRUE(theWorld->readWorldFile(file.get(), true, nullptr, nullptr)) << path;
        for (std::size_t slot = 1; slot < theWorld->table().size(); ++slot) {
            Entity* entity = liveEntity(theWorld->handleOfSlot(slot));
            if (entity == nullptr || !entity->isActor()) continue;
            ++checked;
            const std::string portrait = std::string("gui/char/") + entity->getDisplayName().c_str() + ".zar";
            if (!std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / portrait))
                missing.push_back(path + ": " + portrait);
        }
    }
    std::string list;
    for (const std::string& m : missing) list += m + "\n";
    EXPECT_TRUE(missing.empty()) << list;
    EXPECT_GE(checked, 20u);
}

// The squad selection of a network game describes the ready-made character
// it shows; each is named by its kind, so its kind needs a description.
TEST_F(StarterMissionNamesTest, everyReadyMadeCharacterOfANetworkGameHasADescription) {
    const menutest::RunWorld run;
    Client client;
    std::size_t described = 0;
    const std::filesystem::path folder = std::filesystem::path(QEL_STARTER_DATA) / "entities/mplayer";
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string path = "entities/mplayer/" + file.path().filename().string();
        SCOPED_TRACE(path);
        Entity* character = liveEntity(client.loadSquadCandidate(String(path.c_str())));
        ASSERT_NE(character, nullptr);
        const Language::EntityKeys keys{character->getCustomName(), character->displayName, character->isActor()};
        EXPECT_FALSE(Language::entityDescription(keys).empty()) << character->displayName.c_str();
        ++described;
    }
    EXPECT_GE(described, 30u);
}

}  // namespace
