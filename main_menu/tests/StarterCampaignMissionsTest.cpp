// The starter campaign's own missions as the data folder holds them: each
// place has a spawn point for the squad's first visit and a "Revisit" point
// for later ones, an exit grid along its north edge and no squad of its own;
// each encounter landscape has its meeting point, points for the groups in
// the encounter ring and exits on every edge, and both forces meet the squad
// there; the campaign's locations and landscapes name them; the outpost's
// recruit master offers recruits the starter data holds, portraits and all;
// each place's map page on the wrist computer has its picture and markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "data/generators/art/SkirmishArt.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/entities/StarterTemplates.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/TileFlags.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/SpawnPoint.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataReads.h"
#include "script/TaggedEntities.h"
#include "tests/support/WarningCapture.h"

namespace {

class StarterCampaignMissionsTest : public StarterDataReadTest {
protected:
    StarterCampaignMissionsTest() { previousCampaignPath_ = campaignFilePath; }
    ~StarterCampaignMissionsTest() override { campaignFilePath = previousCampaignPath_; }

private:
    String previousCampaignPath_;
};

// The wrist computer's map page draws the picture in its 510 by 330 panel,
// north up, and centres each marker (10, 20 or 30 pixels to its edge) on its
// pixel; clicking one shows its title over it and its text below the map.
TEST_F(StarterCampaignMissionsTest, eachPlacesMapPageShowsItsPictureWithMarkersInsideAndTheirTexts) {
    for (std::int32_t index = 0; index < campaignmissiongen::kMissionCount; ++index) {
        SCOPED_TRACE(campaignmissiongen::missionPath(index));
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(campaignmissiongen::missionPath(index)), true, nullptr, &client);
        ASSERT_TRUE(theWorld->mplayerHeader.minimapImage) << "else the page shows an empty panel";
        const std::int32_t width = theWorld->mplayerHeader.minimapImage->width();
        const std::int32_t height = theWorld->mplayerHeader.minimapImage->height();
        EXPECT_EQ(width, 510);
        EXPECT_EQ(height, 330);
        const std::vector<MinimapObjective>& markers = theWorld->minimapObjectives;
        std::vector<std::int32_t> arrivalYs;
        std::vector<std::int32_t> objectiveNumbers;
        std::int32_t topObjectiveY = height;
        for (const MinimapObjective& marker : markers) {
            SCOPED_TRACE(marker.titleKey.c_str());
            ASSERT_GE(marker.size, 0);
            ASSERT_LE(marker.size, 2);
            const std::int32_t half = 10 + 10 * marker.size;
            EXPECT_GE(marker.x - half, 0);
            EXPECT_LE(marker.x + half, width);
            EXPECT_GE(marker.y - half, 0);
            EXPECT_LE(marker.y + half, height);
            EXPECT_FALSE(theWorld->speechTexts.Find(marker.titleKey).empty()) << "the text below the map";
            EXPECT_FALSE(theWorld->speechTexts.Find(String("title_") + marker.titleKey).empty())
                << "the title over the marker";
            if (marker.colour == 2) arrivalYs.push_back(marker.y);
            if (marker.colour == 1) {
                objectiveNumbers.push_back(marker.number);
                topObjectiveY = std::min(topObjectiveY, marker.y);
            }
        }
        // The squad's ways in, what the objective names (1) and the exit north (2).
        std::sort(objectiveNumbers.begin(), objectiveNumbers.end());
        EXPECT_EQ(objectiveNumbers, (std::vector<std::int32_t>{1, 2}));
        EXPECT_EQ(arrivalYs.size(), 2u) << "first visit and later visits";
        for (const std::int32_t y : arrivalYs) EXPECT_GT(y, topObjectiveY) << "the exit lies north, at the top";
    }
}

TEST_F(StarterCampaignMissionsTest, theCampaignsLocationsAreItsOwnMissions) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    std::vector<std::string> named;
    for (const CoreMission& mission : campaign.coreMissions) named.push_back(mission.missionFile.c_str());
    for (const SpecialMission& mission : campaign.specialMissions) named.push_back(mission.missionFile.c_str());
    std::vector<std::string> made;
    for (std::int32_t index = 0; index < campaignmissiongen::kMissionCount; ++index)
        made.push_back(campaignmissiongen::missionPath(index));
    EXPECT_EQ(named, made);
    std::vector<std::string> landscapes;
    for (const String& landscape : campaign.landscapes) landscapes.push_back(landscape.c_str());
    EXPECT_EQ(landscapes,
              (std::vector<std::string>{campaignmissiongen::landscapePath(0), campaignmissiongen::landscapePath(1)}));
    EXPECT_STREQ(campaign.currentMissionFile.c_str(), campaignmissiongen::missionPath(0)) << "a new game starts there";
}

TEST_F(StarterCampaignMissionsTest, eachPlaceHasAFirstVisitPointARevisitPointAndANorthExitButNoSquadOfItsOwn) {
    for (std::int32_t index = 0; index < campaignmissiongen::kMissionCount; ++index) {
        SCOPED_TRACE(campaignmissiongen::missionPath(index));
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(campaignmissiongen::missionPath(index)), true, nullptr, &client);
        std::vector<std::string> pointTypes;
        bool pointOnExit = false;
        for (std::size_t i = 0; i < theWorld->table().size(); ++i) {
            auto* point = dynamic_cast<SpawnPoint*>(liveEntity(theWorld->handleOfSlot(i)));
            if (point == nullptr) continue;
            pointTypes.push_back(point->type.c_str());
            EXPECT_EQ(point->playerIndex, campaignmissiongen::kSquadPlayer) << point->type.c_str();
            pointOnExit = pointOnExit || theWorld->isEntityObstructed(point->getHandle());
        }
        std::sort(pointTypes.begin(), pointTypes.end());
        EXPECT_EQ(pointTypes, (std::vector<std::string>{"Revisit", "Specific Player"}));
        EXPECT_FALSE(pointOnExit) << "a squad entering on the exit would leave at once";
        ASSERT_GT(theWorld->players.size(), 1u);
        EXPECT_TRUE(theWorld->players[campaignmissiongen::kSquadPlayer].squad.empty()) << "the campaign brings it";
        // Every ground tile of the north strip leads out, and none south of it.
        std::int32_t exitTiles = 0;
        std::int32_t exitTilesSouth = 0;
        for (std::int32_t z = 0; z < campaignmissiongen::kMapSize; z += 16) {
            for (std::int32_t x = 0; x < campaignmissiongen::kMapSize; x += 16) {
                MapRegion* region = theWorld->map.getRegionAt(x, z);
                ASSERT_NE(region, nullptr);
                std::vector<MapObjectCore*> tiles;
                region->appendTiles(tiles);
                for (const MapObjectCore* tile : tiles) {
                    if (tile->position.x != x || tile->position.z != z || (tile->flags & TileFlag::kExit) == 0)
                        continue;
                    ++(z >= campaignmissiongen::kExitFromZ ? exitTiles : exitTilesSouth);
                }
            }
        }
        EXPECT_EQ(exitTiles, campaignmissiongen::kMapSize / 16);
        EXPECT_EQ(exitTilesSouth, 0);
    }
}

TEST_F(StarterCampaignMissionsTest, theOutpostsRecruitMasterOffersRecruitsWhoseTemplatesAndPortraitsAreStarterData) {
    const menutest::RunWorld run;
    Client client;
    theWorld->loadMission(String(campaignmissiongen::missionPath(0)), true, nullptr, &client);
    const EntityHandleList recruiters = taggedEntities(String(campaignmissiongen::kOutpostRecruiterTag));
    ASSERT_EQ(recruiters.size(), 1u);
    Entity* recruiter = liveEntity(recruiters[0]);
    ASSERT_NE(recruiter, nullptr);
    EXPECT_TRUE(recruiter->isRecruitMaster()) << "talking to him opens the recruit screen";
    EXPECT_EQ(recruiter->playerIndex, 0) << "not one of the squad";

    Campaign campaign;
    ASSERT_TRUE(campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    for (const RecruitRow& row : campaign.recruitRows) {
        if (row.tag == String(campaignmissiongen::kOutpostRecruitTag))
            campaign.setRecruitState(row.templatePath, row.stateWord);
    }
    ASSERT_GE(campaign.recruitPool.size(), 2u);
    for (RecruitPoolEntry& entry : campaign.recruitPool) {
        SCOPED_TRACE(entry.name.c_str());
        EXPECT_EQ(entry.state, RecruitPoolEntry::Available);
        ASSERT_TRUE(entry.entityData);
        entry.entityData->seek(0);
        BIStream in(true, entry.entityData.get());
        Entity* read = liveEntity(readEntityFromStream(in, false));
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->isActor());
        // A recruit is somebody: a race template's own name is no name.
        for (const char* race : {"Human", "Sereth", "Brakka", "Gearframe", "Dog"})
            EXPECT_NE(read->getDisplayName().compareNoCase(String(race)), 0);
        EXPECT_TRUE(fileManager().exists(String("gui/char/") + read->getDisplayName() + ".zar"))
            << "the recruit screen shows its portrait";
        read->remove();
    }
}

TEST_F(StarterCampaignMissionsTest, eachLandscapeHasItsMeetingPointGroupPointsInTheEncounterRingAndExitsOnEveryEdge) {
    for (std::int32_t index = 0; index < campaignmissiongen::kLandscapeCount; ++index) {
        SCOPED_TRACE(campaignmissiongen::landscapePath(index));
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(campaignmissiongen::landscapePath(index)), true, nullptr, &client);
        std::vector<SpawnPoint*> meeting;
        std::vector<SpawnPoint*> groups;
        for (std::size_t i = 0; i < theWorld->table().size(); ++i) {
            auto* point = dynamic_cast<SpawnPoint*>(liveEntity(theWorld->handleOfSlot(i)));
            if (point != nullptr) (point->type == String("Revisit") ? meeting : groups).push_back(point);
        }
        ASSERT_EQ(meeting.size(), 1u);
        EXPECT_FALSE(theWorld->isEntityObstructed(meeting.front()->getHandle())) << "not on the exit";
        // An encounter's groups start at points strictly between 30 and 50 world units from the squad.
        std::int32_t inRing = 0;
        for (SpawnPoint* point : groups) {
            const Vector3 d = point->worldPosition() - meeting.front()->worldPosition();
            const float squared = d.x * d.x + d.z * d.z;
            inRing += squared > 900.0f && squared < 2500.0f ? 1 : 0;
        }
        EXPECT_GE(inRing, 2) << "two groups meet the squad";
        ASSERT_GT(theWorld->players.size(), 1u);
        EXPECT_TRUE(theWorld->players[campaignmissiongen::kSquadPlayer].squad.empty());
        std::int32_t edgeExits = 0;
        std::int32_t innerExits = 0;
        constexpr std::int32_t last = campaignmissiongen::kLandscapeSize - 16;
        for (std::int32_t z = 0; z <= last; z += 16) {
            for (std::int32_t x = 0; x <= last; x += 16) {
                MapRegion* region = theWorld->map.getRegionAt(x, z);
                ASSERT_NE(region, nullptr);
                std::vector<MapObjectCore*> tiles;
                region->appendTiles(tiles);
                for (const MapObjectCore* tile : tiles) {
                    if (tile->position.x != x || tile->position.z != z || (tile->flags & TileFlag::kExit) == 0)
                        continue;
                    ++(x == 0 || z == 0 || x == last || z == last ? edgeExits : innerExits);
                }
            }
        }
        EXPECT_EQ(edgeExits, 4 * (campaignmissiongen::kLandscapeSize / 16) - 4);
        EXPECT_EQ(innerExits, 0);
    }
}

TEST_F(StarterCampaignMissionsTest, bothForcesOfTheCampaignMeetTheSquadInEachLandscape) {
    Campaign campaign;
    ASSERT_TRUE(campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    // The lone stray first, then the raiders and the vermin the tiles weigh.
    ASSERT_EQ(campaign.randomForces.size(), 3u);
    {
        // The label over a person the squad meets says what it is, not its race.
        const menutest::RunWorld run;
        for (const RandomForce& force : campaign.randomForces) {
            for (const String& path : force.templates) {
                Entity* member = liveEntity(createEntityFromFile(path, -1));
                ASSERT_NE(member, nullptr) << path.c_str();
                if (member->itemType == "Human") {
                    EXPECT_STREQ(member->getDisplayName().c_str(), "Raider");
                }
            }
        }
    }
    Campaign* const previousCampaign = std::exchange(theCampaign, &campaign);
    CampaignWorldServices::install(true);
    for (std::int32_t index = 0; index < campaignmissiongen::kLandscapeCount; ++index) {
        SCOPED_TRACE(campaignmissiongen::landscapePath(index));
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(campaignmissiongen::landscapePath(index)), true, nullptr, &client);
        campaign.encounterForces = {campaign.randomForces[1].name, campaign.randomForces[2].name};
        testsupport::WarningCapture warnings;
        ASSERT_TRUE(theWorld->beginSpawning());
        EXPECT_FALSE(warnings.contains("spawn point")) << "every group found its point";
        EXPECT_TRUE(campaign.encounterForces.empty()) << "the names are used up";
        // Players 2 and 3: one for each force, each group around its own point in the ring.
        ASSERT_GE(theWorld->players.size(), 4u);
        const Vector3 meeting(campaignmissiongen::kLandscapeCentre, 0.0f, campaignmissiongen::kLandscapeCentre);
        for (std::size_t player = 2; player <= 3; ++player) {
            SCOPED_TRACE(player);
            std::int32_t members = 0;
            for (std::size_t i = 0; i < theWorld->table().size(); ++i) {
                Entity* entity = liveEntity(theWorld->handleOfSlot(i));
                if (entity == nullptr || !entity->isActor() || entity->playerIndex != static_cast<std::int32_t>(player))
                    continue;
                ++members;
                // Clear of the squad in the middle and of the exit band round the edge.
                const Vector3 at = entity->worldPosition();
                const Vector3 d = at - meeting;
                EXPECT_GT(std::sqrt(d.x * d.x + d.z * d.z), 15.0f);
                constexpr float band = skirmishart::kGroundSide * 0.25f;
                constexpr float edge = campaignmissiongen::kLandscapeSize * 0.25f;
                EXPECT_GT(std::min(at.x, at.z), band + 4.0f);
                EXPECT_LT(std::max(at.x, at.z), edge - band - 4.0f);
            }
            EXPECT_GE(members, campaign.randomForces[player - 1].minCount);
        }
    }
    CampaignWorldServices::install(false);
    theCampaign = previousCampaign;
}

// When the squad falls the pop-up shows the failure text the mission start
// picked, under the failure title: an empty box otherwise.
TEST_F(StarterCampaignMissionsTest, theSquadsFallIsToldInEveryPlaceAndLandscape) {
    std::vector<std::string> missions;
    for (std::int32_t index = 0; index < campaignmissiongen::kMissionCount; ++index)
        missions.push_back(campaignmissiongen::missionPath(index));
    for (std::int32_t index = 0; index < campaignmissiongen::kLandscapeCount; ++index)
        missions.push_back(campaignmissiongen::landscapePath(index));
    for (const std::string& mission : missions) {
        SCOPED_TRACE(mission);
        const menutest::RunWorld run;
        Client client;
        theWorld->loadMission(String(mission.c_str()), true, nullptr, &client);
        EXPECT_FALSE(theWorld->speechTexts.lookup(String("title_failure")).empty());
        for (const char* key : {"failure01", "failure02", "failure03", "failure04"})
            EXPECT_FALSE(theWorld->speechTexts.lookup(String(key)).empty()) << key;
    }
}

/// What a squad arriving in a mission finds once its start has run: the
/// objectives, the text the briefings show for the key, whether the game bar
/// flags a new objective and whether the exits are open.
struct Arrival {
    std::vector<String> objectives;
    String said;
    bool flagged = false;
    bool exitsOpen = false;
};

Arrival arriveIn(const char* mission, const String& key) {
    const menutest::RunWorld run;
    Arrival seen;
    runHeadlessMission(String(mission), 40, nullptr, nullptr, false, [&](Client&) {
        seen.objectives = theWorld->objectives;
        seen.said = theWorld->speechTexts.lookup(key);
        seen.flagged = theWorld->kavdexPending != 0;
        seen.exitsOpen = theWorld->exitGridsOn != 0;
    });
    return seen;
}

TEST_F(StarterCampaignMissionsTest, eachPlaceGivesItsObjectiveAndTheGameBarFlagsIt) {
    for (std::int32_t index = 0; index < campaignmissiongen::kMissionCount; ++index) {
        SCOPED_TRACE(campaignmissiongen::missionPath(index));
        const String key(campaignmissiongen::objectiveKey(index));
        const Arrival seen = arriveIn(campaignmissiongen::missionPath(index), key);
        EXPECT_EQ(seen.objectives, std::vector<String>{key});
        EXPECT_FALSE(seen.said.empty()) << "the briefings show the objective's text";
        EXPECT_TRUE(!seen.said.empty() && seen.said.c_str()[seen.said.length() - 1] == '.')
            << "a sentence ends with its full stop: " << seen.said.c_str();
        EXPECT_TRUE(seen.flagged) << "a player arriving is told there is an objective";
    }
}

// The view looks north: whatever lies north of a wall is behind it. The
// outpost's kit lies south of every wall of its shed, on the squad's side.
TEST_F(StarterCampaignMissionsTest, theOutpostsKitLiesInFrontOfEveryWallWhereTheViewShowsIt) {
    const menutest::RunWorld run;
    Client client;
    theWorld->loadMission(String(campaignmissiongen::missionPath(0)), true, nullptr, &client);
    EntityHandleList kits = taggedEntities(String(campaignmissiongen::kOutpostKitTag));
    ASSERT_EQ(kits.size(), 1u);
    Entity* kit = liveEntity(kits.front());
    ASSERT_NE(kit, nullptr);
    std::int32_t walls = 0;
    for (std::int32_t z = 0; z < campaignmissiongen::kMapSize; z += 16) {
        for (std::int32_t x = 0; x < campaignmissiongen::kMapSize; x += 16) {
            MapRegion* region = theWorld->map.getRegionAt(x, z);
            ASSERT_NE(region, nullptr);
            std::vector<MapObjectCore*> tiles;
            region->appendTiles(tiles);
            for (const MapObjectCore* tile : tiles) {
                // Ground tiles are flat; a wall stands taller than a member.
                if (tile->farCorner.y - tile->position.y <= 4) continue;
                ++walls;
                const bool beside = kit->farCorner.x <= tile->position.x || kit->position.x >= tile->farCorner.x;
                EXPECT_TRUE(beside || kit->farCorner.z <= tile->position.z)
                    << "a wall from (" << tile->position.x << ", " << tile->position.z << ") hides the kit at ("
                    << kit->position.x << ", " << kit->position.z << ")";
            }
        }
    }
    EXPECT_GT(walls, 0) << "the shed stands";
}

// The shed's door is a door entity of the starter template in the south
// wall's gap, seen and picked through its picture: the gap holds no tile.
TEST_F(StarterCampaignMissionsTest, theOutpostsShedDoorIsADoorOfTheTemplateStandingInTheWallsGap) {
    const menutest::RunWorld run;
    Client client;
    theWorld->loadMission(String(campaignmissiongen::missionPath(0)), true, nullptr, &client);
    const EntityHandleList doors = taggedEntities(String(campaignmissiongen::kOutpostDoorTag));
    ASSERT_EQ(doors.size(), 1u);
    Entity* door = liveEntity(doors.front());
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->isDoor());
    EXPECT_TRUE(door->isUsable()) << "a click on it is a use";
    EXPECT_TRUE(door->isClosed());
    EXPECT_EQ(door->entPath, String(startertemplates::kDoor));
    ASSERT_NE(door->currentSprite(), nullptr);
    EXPECT_GT(door->screenRect.width(), 0);
    EXPECT_GT(door->screenRect.height(), 0);
    MapRegion* region = theWorld->map.getRegionAt(door->position.x, door->position.z);
    ASSERT_NE(region, nullptr);
    std::vector<MapObjectCore*> tiles;
    region->appendTiles(tiles);
    for (const MapObjectCore* tile : tiles) {
        const bool overlaps = tile->position.x < door->farCorner.x && door->position.x < tile->farCorner.x &&
                              tile->position.z < door->farCorner.z && door->position.z < tile->farCorner.z;
        // The ground lies under it; nothing stands in its gap.
        EXPECT_FALSE(overlaps && tile->farCorner.y > door->position.y)
            << "a tile from (" << tile->position.x << ", " << tile->position.z << ") stands in the door's gap";
    }
}

// The render takes away a roof over the member the view follows, ceilings
// in front of the camera above it, and tiles a closed room covers; no rule
// takes away a wall at the member's own level. A member at the shed's door
// sees the shed's walls drawn whole, and the door and the kit before them.
TEST_F(StarterCampaignMissionsTest, aMemberAtTheShedsDoorSeesItsWallsDrawnWithTheDoorAndTheKitBeforeThem) {
    const menutest::RunWorld run;
    Client client;
    theWorld->loadMission(String(campaignmissiongen::missionPath(0)), true, nullptr, &client);
    const EntityHandleList doors = taggedEntities(String(campaignmissiongen::kOutpostDoorTag));
    const EntityHandleList kits = taggedEntities(String(campaignmissiongen::kOutpostKitTag));
    ASSERT_EQ(doors.size(), 1u);
    ASSERT_EQ(kits.size(), 1u);
    Entity* door = liveEntity(doors.front());
    Entity* kit = liveEntity(kits.front());
    ASSERT_NE(door, nullptr);
    ASSERT_NE(kit, nullptr);
    Ref<SoftwareRender> render = makeRef<SoftwareRender>(nullptr, nullptr);
    theWorld->map.setRender(render.get());
    render->prepare(nullptr);
    // The view follows a member standing before the door.
    const Vector3 member = door->worldPosition() + Vector3(0.0f, 0.0f, -1.5f);
    theWorld->map.setFocusPoint(member);
    const Point centre = theWorld->map.projection().worldToScreen(member);
    render->setViewAtOrigin(Rect(centre.x - 400, centre.y - 300, centre.x + 400, centre.y + 300));
    Status status;
    for (std::int32_t frame = 1; frame <= 2; ++frame)
        theWorld->map.preRender(render.get(), nullptr, frame, theWorld, {}, status);
    const auto drawn = [](const MapObjectCore* object) {
        const auto* record = static_cast<const MapRenderRecord*>(object->renderRecord);
        return record != nullptr && record->culled == 0;
    };
    EXPECT_TRUE(drawn(door));
    EXPECT_TRUE(drawn(kit));
    std::int32_t walls = 0;
    for (const auto& region : theWorld->map.regions()) {
        if (region == nullptr) continue;
        std::vector<MapObjectCore*> tiles;
        region->appendTiles(tiles);
        for (const MapObjectCore* tile : tiles) {
            if (tile->farCorner.y - tile->position.y <= 4) continue;
            ++walls;
            EXPECT_TRUE(drawn(tile)) << "the wall from (" << tile->position.x << ", " << tile->position.z << ")";
        }
    }
    EXPECT_EQ(walls, 4) << "the shed's four wall pieces";
    theWorld->map.setRender(nullptr);
}

TEST_F(StarterCampaignMissionsTest, aLandscapeSaysWhatTheSquadMayDoThereAndItsEdgesLeadOut) {
    for (std::int32_t index = 0; index < campaignmissiongen::kLandscapeCount; ++index) {
        SCOPED_TRACE(campaignmissiongen::landscapePath(index));
        const String key("qel_landscape_hint");
        const Arrival seen = arriveIn(campaignmissiongen::landscapePath(index), key);
        EXPECT_EQ(seen.objectives, std::vector<String>{key});
        EXPECT_TRUE(seen.flagged) << "the game bar shows the new objective";
        EXPECT_EQ(seen.said, String("Deal with them or leave over any edge of the field."));
        EXPECT_TRUE(seen.exitsOpen) << "its one trigger done, every edge leads back to the world map";
    }
}

}  // namespace
