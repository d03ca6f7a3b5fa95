// The campaign record: its fresh state, clear, the lookups, the journal and
// mission lists, and the mission records' stream fields.

#include <gtest/gtest.h>

#include "campaign/Campaign.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityStream.h"
#include "game/save_header/SaveHeader.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

// Sets only the name. The state stays at Covered and the mission file stays empty, and several
// tests below rely on those defaults.
CoreMission core(const char* name) {
    CoreMission mission;
    mission.name = name;
    return mission;
}

// The disc key is what currentMissionDiscKey returns when this force leads the encounter.
RandomForce force(const char* name, const char* discKey) {
    RandomForce f;
    f.name = name;
    f.discKey = discKey;
    return f;
}

// These starting values are also the ones clear() has to bring back, such as the party at 50, 50
// and the first campaign id of 1.
TEST(CampaignTest, aFreshRecordIsAnEmptyCampaign) {
    Campaign campaign;
    EXPECT_EQ(campaign.partyX, 50.0f);
    EXPECT_EQ(campaign.partyY, 50.0f);
    EXPECT_EQ(campaign.cellSize, 75);
    EXPECT_EQ(campaign.leaderLevel, 10);
    EXPECT_EQ(campaign.travelFactor, 1.0f);
    EXPECT_EQ(campaign.nextCampaignId, 1);
    EXPECT_TRUE(campaign.isEmpty());
    EXPECT_FALSE(campaign.isInMission());
    EXPECT_TRUE(campaign.grid.empty());
}

TEST(CampaignTest, clearEmptiesTheCampaignButKeepsTheRecruitTableAndLeader) {
    Campaign campaign;
    // The recruit rows and the leader's name are the two things set here that must survive
    // clear(). Everything else filled in below has to return to its fresh state.
    campaign.recruitRows.push_back({"tag", "entities/a.ent", "add"});
    campaign.leaderName = "Leader";
    campaign.coreMissions.push_back(core("m1"));
    campaign.randomForces.push_back(force("f", "A"));
    campaign.variables.set("v", "1");
    // Tags and counts are parallel lists: entry i of one belongs to entry i of the other, so they
    // must be filled and emptied together.
    campaign.stockTags = {"x"};
    campaign.stockCounts = {2};
    campaign.squadGroups[2] = {4};
    campaign.counters["n"] = 3;
    campaign.missionKind = MissionKindCore;
    campaign.carryClock = true;
    campaign.partyX = 7.0f;
    campaign.nextCampaignId = 9;
    // The width and height have to be set before resizeGrid(), which takes the size of the grid
    // from them.
    campaign.gridWidth = 2;
    campaign.gridHeight = 2;
    campaign.resizeGrid();
    campaign.clear();
    EXPECT_EQ(campaign.recruitRows.size(), 1u);
    EXPECT_STREQ(campaign.leaderName.c_str(), "Leader");
    EXPECT_TRUE(campaign.isEmpty());
    EXPECT_TRUE(campaign.randomForces.empty());
    EXPECT_EQ(campaign.variables.size(), 0u);
    EXPECT_TRUE(campaign.stockTags.empty());
    EXPECT_TRUE(campaign.squadGroups[2].empty());
    EXPECT_TRUE(campaign.counters.empty());
    EXPECT_EQ(campaign.missionKind, MissionKindNone);
    EXPECT_FALSE(campaign.carryClock);
    EXPECT_EQ(campaign.partyX, 50.0f);
    EXPECT_EQ(campaign.nextCampaignId, 1);
    EXPECT_TRUE(campaign.grid.empty());
}

TEST(CampaignTest, beginNewGameLeavesTheOptionalTownOutAndListsVisitedLocations) {
    Campaign campaign;
    campaign.coreMissions = {core("a"), core("b"), core("c")};
    campaign.coreMissions[0].state = CoreMission::Visited;
    campaign.coreMissions[2].state = CoreMission::Visited;
    // No current mission file is set, so no location is entered and the visited list comes only
    // from the states: a and c in list order, without b.
    campaign.beginNewGame();
    // The variable is stored as the text "FALSE", so script-like comparisons need that exact word
    // and not an empty value.
    EXPECT_STREQ(campaign.variables.get(Campaign::kOptionalTownVariable).c_str(), "FALSE");
    EXPECT_EQ(campaign.visitedMissions, (std::vector<String>{"a", "c"}));
}

// A new game begins inside the story location its current mission file names:
// that location is entered, so it is visited as if the party had walked in.
TEST(CampaignTest, beginNewGameVisitsTheStoryLocationTheGameBeginsIn) {
    // The last three fields are the results expected after beginNewGame: the visited list, the
    // state of location b and the mission kind.
    struct Case {
        const char* name;
        const char* currentMissionFile;
        bool bSpecial;
        std::vector<String> visited;
        std::int32_t bState;
        std::int32_t kind;
    };
    // The path is compared without regard to letter case. Starting in a, which is already visited,
    // sets the mission kind but does not list a twice. A special location is passed over even when
    // its file matches, so b stays uncovered and no mission kind is set.
    const Case cases[] = {
        {"story location", "missions/b.mis", false, {"a", "b"}, CoreMission::Visited, MissionKindCore},
        {"letter case of the path", "MISSIONS/B.MIS", false, {"a", "b"}, CoreMission::Visited, MissionKindCore},
        {"already visited", "missions/a.mis", false, {"a"}, CoreMission::UnCovered, MissionKindCore},
        {"special location", "missions/b.mis", true, {"a"}, CoreMission::UnCovered, MissionKindNone},
        {"no story location", "missions/fields.mis", false, {"a"}, CoreMission::UnCovered, MissionKindNone},
        {"no mission", "", false, {"a"}, CoreMission::UnCovered, MissionKindNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own record, because beginNewGame adds to the visited list and changes
        // states that the next row would otherwise inherit.
        Campaign campaign;
        campaign.coreMissions = {core("a"), core("b"), core("c")};
        campaign.coreMissions[0].missionFile = "missions/a.mis";
        campaign.coreMissions[0].state = CoreMission::Visited;
        campaign.coreMissions[1].missionFile = "missions/b.mis";
        campaign.coreMissions[1].state = CoreMission::UnCovered;
        campaign.coreMissions[1].specialMission = c.bSpecial;
        campaign.currentMissionFile = c.currentMissionFile;
        campaign.beginNewGame();
        EXPECT_EQ(campaign.visitedMissions, c.visited);
        EXPECT_EQ(campaign.coreMissions[1].state, c.bState);
        // Location c has an empty mission file. In the last row the current mission file is empty
        // too, and the two must not be taken for a match, so c has to stay covered.
        EXPECT_EQ(campaign.coreMissions[2].state, CoreMission::Covered);
        EXPECT_EQ(campaign.missionKind, c.kind);
    }
}

TEST(CampaignTest, lookupsCompareAsTheirCallersExpect) {
    Campaign campaign;
    campaign.coreMissions = {core("other"), core("abc")};
    campaign.randomForces = {force("abc", "A")};
    // Core missions are found by their whole name in any letter case, so "ABC" finds "abc" while
    // the longer "abcd" finds nothing. A miss gives a null pointer.
    ASSERT_NE(campaign.findCoreMission("ABC"), nullptr);
    EXPECT_STREQ(campaign.findCoreMission("ABC")->name.c_str(), "abc");
    EXPECT_EQ(campaign.findCoreMission("abcd"), nullptr);
    // Random encounters are matched by exact letter case, and the result is an index. A miss is
    // -1, because 0 is a valid position.
    EXPECT_EQ(campaign.findRandomEncounter("ABC"), -1);
    EXPECT_EQ(campaign.findRandomEncounter("abc"), 0);
}

TEST(CampaignTest, missionKindsAndRevisits) {
    Campaign campaign;
    const struct {
        std::int32_t kind;
        // Kind 0 means no mission at all. Kind 1 is a mission but not an encounter, and from 2 to
        // 4 both answers are true.
        bool encounter;
    } kinds[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, true}};
    for (const auto& k : kinds) {
        campaign.missionKind = k.kind;
        EXPECT_EQ(campaign.isEncounterMission(), k.encounter) << k.kind;
        EXPECT_EQ(campaign.isInMission(), k.kind != 0) << k.kind;
    }
    // A revisit is told from the ".sav" ending alone, in any letter case. The dot is part of it,
    // so "missions/sav" does not count, and neither does an empty path.
    const struct {
        const char* file;
        bool revisit;
    } files[] = {{"/c:/$$current$$/m1.SAV", true},
                 {"missions/m1.sav", true},
                 {"missions/m1.mis", false},
                 {"missions/sav", false},
                 {"", false}};
    for (const auto& f : files) {
        campaign.currentMissionFile = f.file;
        EXPECT_EQ(campaign.isRevisit(), f.revisit) << f.file;
    }
}

TEST(CampaignTest, visitedMissionsKeepOneOfEachSpelling) {
    Campaign campaign;
    campaign.addVisitedMission("m1");
    campaign.addVisitedMission("m1");
    // Only an identical spelling counts as a repeat here, although findCoreMission would treat
    // "m1" and "M1" as the same location.
    campaign.addVisitedMission("M1");
    EXPECT_EQ(campaign.visitedMissions, (std::vector<String>{"m1", "M1"}));
    campaign.queueOpenedMission("m2");
    campaign.queueOpenedMission("m2");
    // The opened missions form a queue that does not filter repeats, in contrast to the visited
    // list above.
    EXPECT_EQ(campaign.openedMissions.size(), 2u);
}

TEST(CampaignTest, completingAMissionTwiceListsItTwiceAndGreysTheLocation) {
    Campaign campaign;
    campaign.coreMissions = {core("Bunker")};
    EXPECT_FALSE(campaign.isMissionComplete("bunker"));
    // The name passed in need not match the location's spelling: "bunker" still greys the location
    // called "Bunker", and the later query in capitals finds it complete.
    campaign.completeMission("bunker");
    EXPECT_TRUE(campaign.isMissionComplete("BUNKER"));
    campaign.completeMission("bunker");
    // Completing does not check for an earlier entry, so the length of this list is not the number
    // of different missions completed.
    EXPECT_EQ(campaign.completedMissions.size(), 2u);
    const ColorVector grey = campaign.coreMissions[0].color;
    EXPECT_EQ(grey.r, 0.8f);
    EXPECT_EQ(grey.g, 0.8f);
    EXPECT_EQ(grey.b, 0.8f);
}

TEST(CampaignTest, theDiscKeyComesFromTheFirstForceOrTheMissionName) {
    testsupport::WarningCapture warnings;
    Campaign campaign;
    campaign.randomForces = {force("wolves", "B")};
    // No encounter forces are set at first, so the key is the file name without its folders and
    // extension: "campaigns/core/Mission03.mis" gives "Mission03".
    campaign.currentMissionFile = "campaigns/core/Mission03.mis";
    EXPECT_STREQ(campaign.currentMissionDiscKey().c_str(), "Mission03");
    // Once there are forces, the first one decides. The unknown second name is not an error, so no
    // warning may appear yet.
    campaign.encounterForces = {"wolves", "nobody"};
    EXPECT_STREQ(campaign.currentMissionDiscKey().c_str(), "B");
    EXPECT_FALSE(warnings.contains("invalid random encounter"));
    // With an unknown force in first place there is no key to take. The result falls back to "Z"
    // and a warning is logged, and the mission's file name is not used instead.
    campaign.encounterForces = {"nobody"};
    EXPECT_STREQ(campaign.currentMissionDiscKey().c_str(), "Z");
    EXPECT_TRUE(warnings.contains("invalid random encounter"));
}

TEST(CampaignTest, removingASpecialLocationDropsItsWeightFromEveryTileThatHasIt) {
    Campaign campaign;
    // Entry i of a tile's specialWeights belongs to special mission i. Removing a mission must
    // therefore take out the same index on each tile, or the later weights would shift to the
    // wrong missions.
    campaign.specialMissions.resize(3);
    campaign.gridWidth = 2;
    campaign.gridHeight = 1;
    campaign.resizeGrid();
    campaign.grid[0][0].specialWeights = {1, 2, 3};
    // A tile out of step with the list is left as it is.
    campaign.grid[1][0].specialWeights = {7};
    // The first tile has three weights for three missions, so index 1 drops the 2 and leaves 1 and
    // 3. The other tile has a single weight, which does not match the list length, so it is
    // skipped.
    campaign.removeSpecialMission(1);
    EXPECT_EQ(campaign.specialMissions.size(), 2u);
    EXPECT_EQ(campaign.grid[0][0].specialWeights, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(campaign.grid[1][0].specialWeights, (std::vector<std::int32_t>{7}));
    // Two missions are left, so index 5 is out of range and the call changes nothing.
    campaign.removeSpecialMission(5);
    EXPECT_EQ(campaign.specialMissions.size(), 2u);
    campaign.coreMissions = {core("a"), core("b")};
    campaign.removeCoreMission(0);
    ASSERT_EQ(campaign.coreMissions.size(), 1u);
    EXPECT_STREQ(campaign.coreMissions[0].name.c_str(), "b");
}

/// The mission written as an "<esh>" block and read back into a fresh record.
template <typename Mission>
Mission throughStream(Mission& written) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    // EXPECT is used because this function returns a value. The ASSERT macros return without one
    // and can only stand in void functions.
    EXPECT_TRUE(written.writeStream(out, false));
    // Writing leaves the position at the end of the file, so it has to go back to the start before
    // the same data can be read.
    file->seek(0);
    BIStream in(true, file.get());
    Mission read;
    EXPECT_TRUE(read.readStream(in, false));
    return read;
}

TEST(CampaignTest, missionRecordsTravelThroughTheEntityStreamAndBunkersKeepTheirColour) {
    CoreMission mission = core("m7");
    mission.locX = 120;
    // A negative coordinate checks that the sign survives being written and read back.
    mission.locY = -4;
    mission.radius = 30;
    mission.color = ColorVector(1.0f, 0.0f, 0.0f);
    mission.missionFile = "missions/m7.mis";
    mission.state = CoreMission::UnCovered;
    mission.vehicleMission = true;
    CoreMission read = throughStream(mission);
    EXPECT_STREQ(read.name.c_str(), "m7");
    EXPECT_EQ(read.locX, 120);
    EXPECT_EQ(read.locY, -4);
    EXPECT_EQ(read.radius, 30);
    EXPECT_EQ(read.color.r, 1.0f);
    EXPECT_STREQ(read.missionFile.c_str(), "missions/m7.mis");
    EXPECT_EQ(read.state, CoreMission::UnCovered);
    EXPECT_TRUE(read.vehicleMission);
    // The flag is read back as false, so the red colour above comes from the stream and not from
    // the fixed bunker colour tested next.
    EXPECT_FALSE(read.isBunker);

    mission.isBunker = true;
    // Whatever colour was stored, a bunker reads back in its own.
    read = throughStream(mission);
    EXPECT_TRUE(read.isBunker);
    // The record was written with red, 1, 0, 0. Because the bunker flag is set, reading replaces
    // it with 0, 1, 0.6.
    EXPECT_EQ(read.color.r, 0.0f);
    EXPECT_EQ(read.color.g, 1.0f);
    EXPECT_EQ(read.color.b, 0.6f);

    SpecialMission special;
    special.name = "s";
    // The two flags get opposite values, so a reader that mixed them up would fail both checks.
    special.onceOnly = false;
    special.shouldMorph = true;
    SpecialMission readSpecial = throughStream(special);
    EXPECT_FALSE(readSpecial.onceOnly);
    EXPECT_TRUE(readSpecial.shouldMorph);
}

// Prepares a temporary drive for tests that read mission headers and text tables. Dictionaries
// open their files through a replaceable function, so that has to be pointed at the file manager
// as well.
class CampaignFilesTest : public testing::Test {
protected:
    CampaignFilesTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // The call returns the opener that was in place before. It is kept so that the destructor
        // can put it back for tests outside this fixture.
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    }
    ~CampaignFilesTest() override {
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
    }

    /// A saved game whose header names the text table.
    void writeSavedGame(const std::string& path, const char* textTable) {
        // Only the header is written, with no world after it. That is enough for collectBriefing,
        // which needs the header just for the name of the text table.
        SaveHeader header;
        header.speechFile = textTable;
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        ASSERT_TRUE(header.write(out));
        drive.write(path, std::string(file->text().c_str(), file->text().length()));
    }

    testsupport::TempDrive drive;

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(CampaignFilesTest, collectBriefingFilesTheFirstBriefingOfTheMissionTexts) {
    writeSavedGame("missions/m1.sav", "texts/m1.txt");
    // The ZZ_ line comes first in the file and also ends in _BRIEF, yet its text must not be
    // chosen. The order of the lines is therefore not what makes a briefing the first one.
    drive.write("texts/m1.txt",
                "ZZ_MISSION_01_BRIEF = \"late\"\nMISSION_01_BRIEF = \"Go north.\"\nMISSION_01_NAME = \"n\"\n");
    Campaign campaign;
    campaign.coreMissions = {core("Mission01")};
    campaign.coreMissions[0].missionFile = "missions/m1.sav";
    campaign.collectBriefing("mission01");
    EXPECT_EQ(campaign.coreMissions[0].state, CoreMission::Visited);
    // The visited list takes the location's own spelling, "Mission01", while the journal keeps the
    // name as the caller gave it, "mission01".
    EXPECT_EQ(campaign.visitedMissions, (std::vector<String>{"Mission01"}));
    EXPECT_EQ(campaign.journalMissions, (std::vector<String>{"mission01"}));
    // Journal names and briefings are parallel lists, so each collected briefing must add one
    // entry to both.
    EXPECT_EQ(campaign.journalBriefings, (std::vector<String>{"Go north."}));
}

TEST_F(CampaignFilesTest, collectBriefingOfAnUnreadableMissionChangesNothing) {
    Campaign campaign;
    campaign.coreMissions = {core("m2")};
    campaign.coreMissions[0].missionFile = "missions/missing.mis";
    // Three failures are tried in turn: a file that does not exist, a file that exists but has no
    // valid header, and a name that is not a location. The mission is only marked visited once its
    // header has been read, so all three must leave the record as it was.
    drive.write("missions/garbage.mis", "not a mission");
    campaign.collectBriefing("m2");
    campaign.coreMissions[0].missionFile = "missions/garbage.mis";
    campaign.collectBriefing("m2");
    campaign.collectBriefing("unknown");
    EXPECT_EQ(campaign.coreMissions[0].state, CoreMission::Covered);
    EXPECT_TRUE(campaign.visitedMissions.empty());
    EXPECT_TRUE(campaign.journalMissions.empty());
    EXPECT_TRUE(campaign.journalBriefings.empty());
}

TEST_F(CampaignFilesTest, displayNamesComeFromTheGenericMissionTexts) {
    // The table is keyed by the location's name. It has no entry for "m9", which gives an empty
    // display name, whereas the vehicle site also has no entry but shows its own name.
    drive.write("locale/game/generic_mission.txt", "m1 = \"The Quarry\"\n");
    Campaign campaign;
    campaign.coreMissions = {core("m1"), core("m9"), core("Truck site")};
    campaign.coreMissions[2].vehicleMission = true;
    EXPECT_STREQ(campaign.coreMissions[0].getDisplayName().c_str(), "The Quarry");
    EXPECT_STREQ(campaign.coreMissions[1].getDisplayName().c_str(), "");
    EXPECT_STREQ(campaign.coreMissions[2].getDisplayName().c_str(), "Truck site");
    // Cached once found.
    drive.write("locale/game/generic_mission.txt", "m1 = \"Changed\"\n");
    EXPECT_STREQ(campaign.coreMissions[0].getDisplayName().c_str(), "The Quarry");
}

TEST(CampaignTest, toughGuyNeedsACampaign) {
    Campaign* previous = theCampaign;
    // Without a campaign the function must answer false rather than read through the null pointer.
    theCampaign = nullptr;
    EXPECT_FALSE(isToughGuy());
    Campaign campaign;
    campaign.toughGuy = true;
    theCampaign = &campaign;
    EXPECT_TRUE(isToughGuy());
    // The record is local to this test, so the global pointer is put back before the record goes
    // out of scope.
    theCampaign = previous;
}

}  // namespace
