// The fighters of the short fight tutorial, the skirmish and the catalogue
// hold their guns, loaded, once the mission runs: characters made from a template keep
// what the mission put in their hands, though a load refreshes them from
// the template.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Weapon.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataWorld.h"
#include "tests/support/TempDir.h"

namespace {

class StarterFightTest : public StarterDataWorldTest {};

/// The members of every player holding a gun with a full magazine at the
/// first tick; "(the mission never ran)" when there was none.
std::set<std::string> armedAtTheFirstTick(const char* mission) {
    std::set<std::string> armed;
    bool looked = false;
    const menutest::RunWorld run;
    runHeadlessMission(String(mission), 3, nullptr, nullptr, false, [&](Client&) {
        if (looked || theWorld->tickCount != 1) return;
        looked = true;
        for (Player& player : theWorld->players) {
            for (std::int32_t i = 0; Entity* member = liveEntity(player.getActorMemberHandle(i)); ++i) {
                auto* gun = dynamic_cast<Weapon*>(liveEntity(member->getActiveHandItem()));
                Entity* rounds = gun != nullptr ? liveEntity(gun->loadedAmmo) : nullptr;
                if (rounds != nullptr && rounds->getCount() == gun->magazineCapacity && gun->magazineCapacity > 0)
                    armed.emplace(member->displayName.c_str());
            }
        }
    });
    if (!looked) armed.emplace("(the mission never ran)");
    return armed;
}

TEST_F(StarterFightTest, theFightersOfTheStarterMissionsHoldTheirLoadedGuns) {
    const struct {
        const char* mission;
        std::set<std::string> fighters;
    } cases[] = {
        {"campaigns/missions/tutorials/tut2b.mis", {"rifleman", "gunner", "raider"}},
        {"missions/skirmish.mis",
         {"ranger 0", "ranger 1", "ranger 2", "ranger 3", "raider 0", "raider 1", "raider 2", "raider 3"}},
        {"missions/catalogue.mis", {"ranger 0", "ranger 1", "raider 0", "raider 1", "sneaking ranger", "scout"}},
    };
    for (const auto& c : cases) {
        const std::set<std::string> armed = armedAtTheFirstTick(c.mission);
        for (const std::string& name : c.fighters) EXPECT_EQ(armed.count(name), 1u) << c.mission << ": " << name;
    }
}

TEST_F(StarterFightTest, aMissionOpenedAndWrittenAgainAsTheLevelEditorSavesItKeepsItsFightersGuns) {
    // Written after its start, the mission names each gun in the hand and in the hand's override.
    testsupport::TempDir folder;
    {
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String("campaigns/missions/tutorials/tut2b.mis"), true, nullptr, &client);
        Ref<StringFile> file = makeRef<StringFile>();
        ASSERT_TRUE(theWorld->writeWorldFile(file.get(), nullptr, nullptr, nullptr));
        folder.write("missions/again.mis", std::string(file->text().c_str(), file->text().length()));
    }
    fileManager().setSearchPath(String((folder.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    EXPECT_EQ(armedAtTheFirstTick("missions/again.mis"), (std::set<std::string>{"rifleman", "gunner", "raider"}));
}

}  // namespace
