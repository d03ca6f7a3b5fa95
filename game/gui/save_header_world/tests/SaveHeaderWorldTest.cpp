// The save header of a running mission: the squad's portraits and values,
// the leader, and the place.

#include <gtest/gtest.h>

#include <string>

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/FilterManager.h"
#include "game/gui/map/tests/MapViewFixture.h"
#include "game/save_header/SaveHeader.h"
#include "tests/support/TempDrive.h"

namespace {

/// A squad member with hit points.
class WoundedUnit : public worldtest::TestUnit {
public:
    // Returns what the test set, so a portrait value can be traced to its member.
    std::int32_t getHitPoints() override { return hitPoints; }
    std::int32_t hitPoints = 0;
};

class SaveHeaderWorldTest : public mapviewtest::MapViewTest {
protected:
    SaveHeaderWorldTest() {
        // theCampaign is global: the fixture puts its own campaign there and keeps the old pointer
        // for the destructor.
        previousCampaign_ = theCampaign;
        theCampaign = &campaign;
        FilterManager::resetForTests();
        FilterManager::create();
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // Sends dictionary loading through the file manager, whose search path is the temporary
        // drive, so buildFromWorld reads the mission table written below. The call returns the
        // opener it replaced.
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        drive.write("locale/game/generic_mission.txt", "depot = \"The Depot\"\n");
        Language::interfaceTexts.insert(String("saveLoad_nonCoreLocation"), String("Wasteland"));
        // Twice the size of a stored portrait: 50 x 66 here becomes 25 x 33 in the header.
        files.set("gui/char/ada.zar", controltest::zarImage(Point(50, 66)));
    }
    ~SaveHeaderWorldTest() override {
        // The globals are put back while the drive and the campaign still exist, since members are
        // destroyed after this body.
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
        FilterManager::resetForTests();
        theCampaign = previousCampaign_;
    }

    /// A member of player 1 whose portrait is "gui/char/<name>".
    WoundedUnit* member(const char* name, std::int32_t hitPoints) {
        auto* unit = new WoundedUnit();
        unit->initDefaults();
        // A unit the world did not accept still belongs to this function, so it is deleted here;
        // callers check for null.
        if (!theWorld->registerEntity(unit)) {
            delete unit;
            return nullptr;
        }
        unit->displayName = name;
        unit->hitPoints = hitPoints;
        // Puts the unit into player 1's squad, from which the header takes its portraits.
        worldtest::give(*world, unit, 1);
        return unit;
    }

    Campaign campaign;
    testsupport::TempDrive drive;

private:
    Campaign* previousCampaign_ = nullptr;
    Dictionary::FileOpener previousOpener_;
};

TEST_F(SaveHeaderWorldTest, portraitsAndValuesFollowTheFirstSixMembers) {
    struct Case {
        int members;
        int expectedPortraits;
    };
    // Eight members test the cut at six slots, and two test that the other four slots stay as they
    // were.
    for (const Case& c : {Case{8, 6}, Case{2, 2}}) {
        SCOPED_TRACE(c.members);
        // Both cases share one world, so the squad of the first must not count in the second.
        world->players[1].squad.clear();
        SaveHeader header;
        // What the build must leave alone in slots it has no member for.
        const Ref<ImageZAR> kept = makeRef<ImageZAR>();
        // Marks all slots with a known image and -7, a value no member has, so an untouched slot
        // can be told from a written one.
        header.portraits.fill(kept);
        header.portraitValues.fill(-7.0f);
        // The second member has fallen: it keeps its portrait with the value 0.
        for (int i = 0; i < c.members; ++i) ASSERT_NE(member("ada", i == 1 ? 0 : 10 + i), nullptr);
        header.buildFromWorld(view);
        for (int slot = 0; slot < 6; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            if (slot < c.expectedPortraits) {
                ASSERT_TRUE(header.portraits[s]);
                EXPECT_NE(header.portraits[s], kept);
                EXPECT_EQ(header.portraits[s]->size(), Point(25, 33));
                // Member i has 10 + i hit points apart from the fallen one, so the slots read 10,
                // 0, 12, 13, 14 and 15. A shifted or swapped slot would show.
                EXPECT_EQ(header.portraitValues[s], slot == 1 ? 0.0f : static_cast<float>(10 + slot));
            } else {
                EXPECT_EQ(header.portraits[s], kept);
                EXPECT_EQ(header.portraitValues[s], -7.0f);
            }
        }
    }
}

// No picture exists for "nobody", so the slot keeps the image it had while its value still becomes
// 12: the two are written independently.
TEST_F(SaveHeaderWorldTest, aMissingPortraitKeepsItsSlotButTakesTheValue) {
    const Ref<ImageZAR> kept = makeRef<ImageZAR>();
    SaveHeader header;
    header.portraits[0] = kept;
    ASSERT_NE(member("nobody", 12), nullptr);
    header.buildFromWorld(view);
    EXPECT_EQ(header.portraits[0], kept);
    EXPECT_EQ(header.portraitValues[0], 12.0f);
}

TEST_F(SaveHeaderWorldTest, theLeaderIsPlayerOnesFirstActorOutsideMultiplayer) {
    WoundedUnit* first = member("ada", 5);
    ASSERT_NE(first, nullptr);
    first->setCustomName(String("Ada Lane"));
    SaveHeader header;
    header.buildFromWorld(view);
    EXPECT_EQ(std::string(header.leaderName.c_str()), "Ada Lane");

    // The same header is built again, so the old leader's name has to be overwritten by the null
    // entity's.
    world->multiplayer = 1;
    header.buildFromWorld(view);
    Entity* nobody = world->getNullEntity();
    const String nullName =
        Language::entityName(Language::EntityKeys{nobody->getCustomName(), nobody->displayName, nobody->isActor()});
    EXPECT_EQ(std::string(header.leaderName.c_str()), std::string(nullName.c_str()));
}

// The mission file matches in all four cases, so the mission kind alone decides. For a core
// mission the name "depot" is looked up in the table, giving "The Depot"; the other kinds take the
// interface text.
TEST_F(SaveHeaderWorldTest, theLocationIsTheCoreMissionsTextOrTheWasteland) {
    CoreMission depot;
    depot.name = "depot";
    depot.missionFile = "/c:/$$current$$/depot.sav";
    campaign.coreMissions.push_back(depot);
    // The mission is found by comparing this string with missionFile, so the two must be equal.
    campaign.currentMissionFile = depot.missionFile;
    struct Case {
        std::int32_t kind;
        const char* location;
    };
    for (const Case& c : {Case{MissionKindCore, "The Depot"}, Case{MissionKindCoreEncounter, "Wasteland"},
                          Case{MissionKindRandomEncounter, "Wasteland"}, Case{MissionKindNone, "Wasteland"}}) {
        SCOPED_TRACE(c.kind);
        campaign.missionKind = c.kind;
        SaveHeader header;
        header.buildFromWorld(view);
        EXPECT_EQ(std::string(header.location.c_str()), c.location);
        EXPECT_TRUE(header.description.empty());
        EXPECT_FALSE(header.dateText.empty());
    }
}

}  // namespace
