// Leaving a mission for the world map: who is carried, what stays behind,
// and the vehicle sites left in the wild.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "campaign/Campaign.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/Player.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

// Sets up a world with players and makes this test's record the global campaign, with a temporary
// folder on the drive for leaveMission to save into. The drive is declared first and so destroyed
// last, after the world and the campaign.
class CampaignTransitionTest : public testing::Test {
protected:
    CampaignTransitionTest() {
        registerEntityClasses();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // Leaving a mission writes its files into this folder. The search path makes it appear on
        // the test drive as "$$current$$", where inTemporaryFolder looks for it.
        fileManager().makeFolder(String("/c:/$$current$$/"));
        worldtest::makePlayers(*world, 3);
        // The earlier global campaign is remembered here, because the record that replaces it is a
        // member and dies with the fixture.
        previous_ = theCampaign;
        theCampaign = &campaign;
        // The fractions are there on purpose. A vehicle site drops them, so 120.7 becomes 120
        // where rounding would give 121.
        campaign.partyX = 120.7f;
        campaign.partyY = 45.2f;
    }
    ~CampaignTransitionTest() override {
        theCampaign = previous_;
        fileManager().resetForTests();
    }

    /// A squad member of player 1 with the hit points.
    Actor* member(std::int32_t hitPoints) {
        // Hit points decide what happens on leaving: with more than zero the member is carried,
        // with zero it stays behind. The actor is tied to player 1 from both sides, by its index
        // and by the squad list.
        Actor* actor = Actor::createRegistered();
        actor->status.hitPoints = hitPoints;
        actor->playerIndex = 1;
        world->players[1].squad.push_back(actor->getHandle());
        return actor;
    }
    // The car is not put into any squad, so unless a test carries it along it counts as left
    // behind. Its custom name becomes the name of the vehicle site.
    Vehicle* car(const char* name) {
        Vehicle* vehicle = Vehicle::createRegistered();
        vehicle->setCustomName(String(name));
        vehicle->status.hitPoints = 50;
        return vehicle;
    }
    bool inTemporaryFolder(const char* name) const {
        // The disk is checked directly, without the file manager, so the answer does not depend on
        // how that resolves paths.
        return std::filesystem::exists(drive.path() / "$$current$$" / name);
    }
    static bool live(EntityHandle handle) {
        Entity* entity = handle.resolve();
        // A handle whose entity is gone may resolve to null or to the world's null entity, and one
        // marked as deleted can still resolve until the next flush. All three cases count as not
        // live.
        return entity != nullptr && entity != theWorld->getNullEntity() && !entity->deleted;
    }

    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
    Campaign campaign;

private:
    Campaign* previous_ = nullptr;
};

TEST_F(CampaignTransitionTest, vehiclesLeftInTheWildBecomeASiteButNeverAtAStoryLocation) {
    struct Case {
        std::int32_t kind;
        bool site;
    };
    // The first two rows are the wild, where a car left behind makes a site. The other two take
    // place at the story location "depot", which already keeps the car in its own saved mission.
    for (const Case& c : {Case{MissionKindRandomEncounter, true}, Case{MissionKindNone, true},
                          Case{MissionKindCore, false}, Case{MissionKindCoreEncounter, false}}) {
        SCOPED_TRACE(c.kind);
        // The folder is emptied for each row. A vehicle00.sav from the row before would otherwise
        // use up that number and also spoil the check that no site was saved.
        std::filesystem::remove_all(drive.path() / "$$current$$");
        fileManager().makeFolder(String("/c:/$$current$$/"));
        campaign.coreMissions.clear();
        if (c.kind == MissionKindCore || c.kind == MissionKindCoreEncounter) {
            CoreMission story;
            story.name = "depot";
            story.missionFile = "missions/depot.mis";
            campaign.coreMissions.push_back(story);
            campaign.currentMissionFile = story.missionFile;
        } else {
            campaign.currentMissionFile = "missions/landscape.mis";
        }
        campaign.missionKind = c.kind;
        Vehicle* left = car("Rusty Hauler");
        ASSERT_TRUE(campaign.leaveMission(world->players[1]));
        if (!c.site) {
            EXPECT_EQ(campaign.missionKind, c.kind);
            EXPECT_FALSE(inTemporaryFolder("vehicle00.sav"));
            EXPECT_EQ(campaign.coreMissions.size(), 1u);
        } else {
            // The mission kind changes to a vehicle site even when there was no mission kind
            // before, so a second departure from here is treated as leaving that site.
            EXPECT_EQ(campaign.missionKind, MissionKindVehicleSite);
            EXPECT_TRUE(inTemporaryFolder("vehicle00.sav"));
            ASSERT_EQ(campaign.coreMissions.size(), 1u);
            const CoreMission& site = campaign.coreMissions[0];
            EXPECT_EQ(std::string(site.name.c_str()), "Rusty Hauler");
            // The current mission file has moved from the landscape to the file just saved, and
            // the new site points at the same file for the next visit.
            EXPECT_EQ(site.missionFile, campaign.currentMissionFile);
            EXPECT_EQ(site.state, CoreMission::Visited);
            EXPECT_EQ(site.radius, 10);
            EXPECT_EQ(site.locX, 120);
            EXPECT_EQ(site.locY, 45);
            EXPECT_TRUE(site.vehicleMission);
        }
        // Leaving the mission does not take the car out of the world. It is removed here so that
        // the next row starts with one car and not two.
        left->remove();
        world->flushDeletedEntities();
    }
}

// A new game starts inside its first story location: leaving it keeps the
// place as the squad left it for the next visit, as for one walked into.
TEST_F(CampaignTransitionTest, theStoryLocationANewGameBeginsInIsKeptForTheNextVisit) {
    CoreMission story;
    story.name = "depot";
    story.missionFile = "missions/depot.mis";
    campaign.coreMissions.push_back(story);
    campaign.currentMissionFile = story.missionFile;
    // This enters the depot because the current mission file matches its own, and sets the mission
    // kind that leaveMission goes by. The place is then saved under its own name instead of as
    // random.sav.
    campaign.beginNewGame();
    ASSERT_TRUE(campaign.leaveMission(world->players[1]));
    EXPECT_TRUE(inTemporaryFolder("depot.sav"));
    EXPECT_FALSE(inTemporaryFolder("random.sav")) << "not saved as the wilderness";
    // The location no longer points at its original mission file but at the saved one, so the
    // changes made by the squad are still there on the next visit.
    EXPECT_NE(std::string(campaign.coreMissions[0].missionFile.c_str()).find("depot.sav"), std::string::npos)
        << "the next visit loads the place as it was left";
}

TEST_F(CampaignTransitionTest, leavingAVehicleSiteReplacesItWithTheNextNumber) {
    campaign.currentMissionFile = "missions/landscape.mis";
    campaign.missionKind = MissionKindRandomEncounter;
    car("Rusty Hauler");
    // After this call the record itself stands at the new site, with its kind and mission file
    // set. The second departure below therefore needs no further setup.
    ASSERT_TRUE(campaign.leaveMission(world->players[1]));
    ASSERT_TRUE(inTemporaryFolder("vehicle00.sav"));
    ASSERT_EQ(campaign.coreMissions.size(), 1u);

    // Back at the site, the car is still there when the squad leaves again.
    ASSERT_TRUE(campaign.leaveMission(world->players[1]));
    // The first site has used number 00, so the second one is saved as 01. The list still holds
    // one location, because the old site is removed when the new one is made.
    EXPECT_TRUE(inTemporaryFolder("vehicle01.sav"));
    ASSERT_EQ(campaign.coreMissions.size(), 1u) << "the old site goes first";
    EXPECT_NE(std::string(campaign.coreMissions[0].missionFile.c_str()).find("vehicle01"), std::string::npos);
}

TEST_F(CampaignTransitionTest, theLivingAreCarriedTheDeadStayAndRemoveOnExitGoes) {
    campaign.currentMissionFile = "missions/landscape.mis";
    campaign.missionKind = MissionKindRandomEncounter;
    Actor* alive = member(12);
    alive->setCustomName(String("Ada"));
    Actor* fallen = member(0);
    Actor* extra = Actor::createRegistered();
    extra->status.hitPoints = 5;
    // This actor has hit points but belongs to no squad. It shows that the flag takes out living
    // characters too, and that they are not carried along.
    extra->removeOnExit = 1;
    Collectable* note = Collectable::createRegistered();
    note->removeOnExit = true;
    // An ordinary object without the flag is the counterpart to the note: it has to stay in the
    // mission.
    Collectable* crate = Collectable::createRegistered();
    SpawnPoint* revisit = SpawnPoint::createRegistered();
    revisit->type = "Revisit";
    // The path is built before leaving, because the carried actor is gone afterwards and its name
    // could no longer be read.
    const String portrait = String("gui/char/") + alive->displayName;
    // Leaving saves the mission, which frees what was removed: only handles tell.
    const EntityHandle aliveHandle = alive->getHandle();
    const EntityHandle fallenHandle = fallen->getHandle();
    const EntityHandle extraHandle = extra->getHandle();
    const EntityHandle noteHandle = note->getHandle();
    const EntityHandle crateHandle = crate->getHandle();

    world->gameClock = 987654321;
    ASSERT_TRUE(campaign.leaveMission(world->players[1]));
    EXPECT_EQ(campaign.gameClock, 987654321) << "the world map goes on from the mission's date";
    // Only the living member is stored. The fallen one and the extra actor add nothing to the
    // list.
    EXPECT_EQ(campaign.carriedEntities.size(), 1u);
    EXPECT_FALSE(live(aliveHandle));
    ASSERT_TRUE(live(fallenHandle));
    // The dead member stays in the world but is handed from player 1 to player 0, so it no longer
    // counts as one of the squad.
    EXPECT_EQ(fallen->playerIndex, 0);
    EXPECT_FALSE(live(extraHandle));
    EXPECT_FALSE(live(noteHandle));
    EXPECT_TRUE(live(crateHandle));
    EXPECT_EQ(std::string(campaign.leaderName.c_str()), "Ada");
    EXPECT_EQ(campaign.portraitPaths[0], portrait);
    // No vehicle stayed: no site, and the spawn points are as they were.
    EXPECT_EQ(campaign.missionKind, MissionKindRandomEncounter);
    EXPECT_EQ(std::string(revisit->type.c_str()), "Revisit");
    EXPECT_TRUE(inTemporaryFolder("random.sav"));
    EXPECT_TRUE(inTemporaryFolder("save.cam"));
}

}  // namespace

namespace {

TEST_F(CampaignTransitionTest, carriedCharactersGiveTheSquadItsWorldMapSkills) {
    // These are leftovers from an earlier departure. They must not survive the first carried
    // entity, or the old best skill of 99 would hide the new squad's 40.
    campaign.bestOutdoorsman = 99;
    campaign.travelFactor = 0.5f;
    campaign.encounterBonus = true;
    Actor* scout = member(10);
    scout->sheet.current.skills[Skills::Outdoorsman] = 40;
    // This perk is what sets travelBonus. The scout has no others set here, so the encounter and
    // reveal bonuses have to come out false.
    scout->sheet.current.perks[Campaign::kTravelBonusPerk] = 1;
    scout->setSquadPosition(1);
    Actor* second = member(10);
    second->sheet.current.skills[Skills::Outdoorsman] = 55;
    Vehicle* slow = car("Crawler");
    slow->maxSpeed = 2.0f;
    // The Racer keeps its default speed, which gives a travel factor of 3. The Crawler's lower
    // speed of 2 is set by hand so that the two differ.
    Vehicle* fast = car("Racer");

    // The first carried entity starts the tallies afresh.
    campaign.storeCarriedEntity(scout->getHandle());
    EXPECT_EQ(campaign.bestOutdoorsman, 40);
    EXPECT_TRUE(campaign.travelBonus);
    EXPECT_FALSE(campaign.encounterBonus);
    EXPECT_FALSE(campaign.revealBonus);
    EXPECT_EQ(campaign.leaderLevel, scout->getLevelFromExperience());
    // With nobody but a character on foot the factor is 1, whatever value was left from before.
    EXPECT_EQ(campaign.travelFactor, 1.0f);
    campaign.storeCarriedEntity(second->getHandle());
    // The best skill in the squad counts, so 55 replaces 40. The values are not added up or
    // averaged.
    EXPECT_EQ(campaign.bestOutdoorsman, 55);
    // The slowest vehicle sets the pace.
    campaign.storeCarriedEntity(fast->getHandle());
    // The first vehicle replaces the walking factor of 1 instead of being compared with it,
    // otherwise the lower value would win and vehicles could never speed up the party. Only
    // further vehicles are held against each other.
    EXPECT_EQ(campaign.travelFactor, 3.0f);
    campaign.storeCarriedEntity(slow->getHandle());
    EXPECT_EQ(campaign.travelFactor, 2.0f);
    // Vehicles are carried in the same list as characters, so two of each make four entries.
    EXPECT_EQ(campaign.carriedEntities.size(), 4u);
}

}  // namespace
