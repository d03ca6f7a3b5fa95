#include "CampaignMissions.h"

#include <utility>
#include <vector>

#include "data/core/art/generator/SkirmishArt.h"
#include "data/core/entities/generator/StarterTemplates.h"
#include "data/core/missions/generator/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapRegion.h"
#include "engine/map/TileFlags.h"
#include "engine/object/Ref.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Consumable.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/CampaignActions.h"
#include "script/Conditions.h"
#include "script/MissionFlowActions.h"
#include "script/Trigger.h"

namespace campaignmissiongen {

namespace {

constexpr float kPlaceGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;

struct CampaignMissionFiles {
    const char* mission;
    const char* speech;
    const char* objective;
    const char* name;
};

constexpr CampaignMissionFiles kCampaignMissionFiles[kMissionCount] = {
    {"campaigns/missions/qel/outpost.mis", "locale/missions/qel/outpost.txt", "qel_outpost_objective", "Outpost"},
    {"campaigns/missions/qel/ferry.mis", "locale/missions/qel/ferry.txt", "qel_ferry_objective", "Ferry"},
    {"campaigns/missions/qel/wreck.mis", "locale/missions/qel/wreck.txt", "qel_wreck_objective", "Wreck"},
};

constexpr const char* kLandscapeFiles[kLandscapeCount][2] = {
    {"campaigns/missions/qel/fields.mis", "Fields"},
    {"campaigns/missions/qel/riverbank.mis", "Riverbank"},
};

/// A spawn point of the type for the player at the position (world units).
bool placeSpawn(const char* type, std::int32_t player, float x, float z) {
    SpawnPoint* point = SpawnPoint::createRegistered();
    if (point == nullptr) return false;
    point->type = type;
    point->playerIndex = player;
    skirmishgen::placeAt(point, Vector3(x, kPlaceGround, z), Integer3(1, 1, 1));
    return true;
}

/// The ground tiles for which the test holds become exit grid.
template <class IsExit>
void markExit(World& world, std::int32_t mapSize, IsExit isExit) {
    for (std::int32_t z = 0; z < mapSize; z += skirmishart::kGroundSide) {
        for (std::int32_t x = 0; x < mapSize; x += skirmishart::kGroundSide) {
            MapRegion* region = world.map.getRegionAt(x, z);
            if (region == nullptr || !isExit(x, z)) continue;
            std::vector<MapObjectCore*> tiles;
            region->appendTiles(tiles);
            for (MapObjectCore* tile : tiles) {
                if (tile->position.x == x && tile->position.z == z && tile->position.y == 0)
                    world.map.setTileFlags(*tile, static_cast<std::uint16_t>(tile->flags | TileFlag::kExit));
            }
        }
    }
}

/// The squad's side, no member placed: the campaign brings its own.
void setUpSquadSide(World& world, const char* name, const char* speech) {
    world.mplayerHeader.mapNameKey = name;
    world.mplayerHeader.speechFilePath = speech;
    skirmishgen::setUpPlayers(world, kSquadPlayer);
    world.players[kSquadPlayer].name = "Squad";
    world.resetRelations();
}

/// At the first check the objective is added; the trigger then goes, and
/// with no trigger left the exit grid opens. The game bar flags the new
/// objective until the wrist computer's briefings show it: nothing else
/// tells a player arriving what the place asks.
void addObjective(World& world, const char* key) {
    auto* trigger = new Trigger();
    trigger->name = "objective";
    trigger->addProperty(new ConditionAlways());
    auto* objective = new ActionAddObjective();
    objective->objective = key;
    objective->popup = true;
    trigger->addProperty(objective);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// At the first check the campaign's pool takes the outpost's recruits.
void addOutpostRecruits(World& world) {
    auto* trigger = new Trigger();
    trigger->name = "recruits";
    trigger->addProperty(new ConditionAlways());
    auto* recruits = new ActionRecruitPool();
    recruits->tag = kOutpostRecruitTag;
    trigger->addProperty(recruits);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// The recruit master: talking to him opens the recruit screen.
bool placeRecruiter() {
    auto* recruiter = skirmishgen::fromTemplate<Actor>("entities/characters/Human.ent");
    if (recruiter == nullptr) return false;
    recruiter->displayName = "Recruiter";
    recruiter->recruitMasterRole = 1;
    recruiter->playerIndex = 0;
    recruiter->setTagName(String(kOutpostRecruiterTag));
    skirmishgen::standAt(*recruiter, Vector3(kOutpostRecruiterX, kPlaceGround, kOutpostRecruiterZ));
    return true;
}

/// The outpost: a shed in the east with a medical kit left behind it, and
/// the recruit master near the squad's entry.
bool fillOutpost(World& world) {
    addOutpostRecruits(world);
    if (!placeRecruiter()) return false;
    if (!skirmishgen::placeTile(world, skirmishart::kWallXTile, 64, 48) ||
        !skirmishgen::placeTile(world, skirmishart::kDoorTile, 80, 48) ||
        !skirmishgen::placeTile(world, skirmishart::kWallXTile, 88, 48) ||
        !skirmishgen::placeTile(world, skirmishart::kWallZTile, 102, 50) ||
        !skirmishgen::placeTile(world, skirmishart::kWallZTile, 102, 66))
        return false;
    auto* kit = skirmishgen::fromTemplate<Consumable>(startertemplates::kMedicalKit);
    if (kit == nullptr) return false;
    kit->setTagName(String(kOutpostKitTag));
    skirmishgen::placeAt(kit, Vector3(22.0f, kPlaceGround, 15.0f), Integer3(2, 1, 2));
    return true;
}

/// The ferry: a fence across the field with the landing's gap in its middle.
bool fillFerry(World& world) {
    for (const std::int32_t x : {0, 16, 32, 72, 88, 104, kMapSize - 16}) {
        if (!skirmishgen::placeTile(world, skirmishart::kWallXTile, x, 64)) return false;
    }
    return true;
}

/// The wreck: broken walls strewn over the middle of the field.
bool fillWreck(World& world) {
    return skirmishgen::placeTile(world, skirmishart::kWallXTile, 40, 44) &&
           skirmishgen::placeTile(world, skirmishart::kWallZTile, 62, 52) &&
           skirmishgen::placeTile(world, skirmishart::kWallXTile, 72, 76);
}

}  // namespace

const char* missionPath(std::int32_t index) {
    return index >= 0 && index < kMissionCount ? kCampaignMissionFiles[index].mission : "";
}

const char* speechPath(std::int32_t index) {
    return index >= 0 && index < kMissionCount ? kCampaignMissionFiles[index].speech : "";
}

const char* objectiveKey(std::int32_t index) {
    return index >= 0 && index < kMissionCount ? kCampaignMissionFiles[index].objective : "";
}

/// Each table ends in the sentinel every table of the locale folder carries.
std::string speechText(std::int32_t index) {
    switch (index) {
        case 0:
            return "// The outpost's texts, added to the generic mission texts.\n"
                   "qel_outpost_objective = \"Search the abandoned outpost, then leave by the north edge\"\n"
                   "sentinel = \"!\"\n";
        case 1:
            return "// The ferry's texts.\n"
                   "qel_ferry_objective = \"Cross the landing through the gap in the fence and go north\"\n"
                   "sentinel = \"!\"\n";
        case 2:
            return "// The wreck's texts.\n"
                   "qel_wreck_objective = \"Look over the wreck, then leave by the north edge\"\n"
                   "sentinel = \"!\"\n";
        default:
            return std::string();
    }
}

namespace {

/// A reset World with a square field of ground tiles of the side (map units).
bool layField(World& world, std::int32_t mapSize, std::uint32_t seed) {
    world.reset();
    world.getRandom().seed = seed;
    world.map.createGrid(Box3(0, 0, 0, mapSize, 256, mapSize));
    world.map.setPlayArea(Box3(0, 0, 0, mapSize, 256, mapSize));
    return skirmishgen::layGround(world, mapSize);
}

}  // namespace

bool fillWorld(World& world, std::int32_t index) {
    if (index < 0 || index >= kMissionCount) return false;
    const CurrentWorld current(&world);
    if (!layField(world, kMapSize, static_cast<std::uint32_t>(index + 11))) return false;
    const CampaignMissionFiles& files = kCampaignMissionFiles[index];
    setUpSquadSide(world, files.name, files.speech);
    if (!placeSpawn("Specific Player", kSquadPlayer, kFirstVisitX, kFirstVisitZ) ||
        !placeSpawn("Revisit", kSquadPlayer, kRevisitX, kRevisitZ))
        return false;
    markExit(world, kMapSize, [](std::int32_t, std::int32_t z) { return z >= kExitFromZ; });
    addObjective(world, kCampaignMissionFiles[index].objective);
    switch (index) {
        case 0:
            return fillOutpost(world);
        case 1:
            return fillFerry(world);
        default:
            return fillWreck(world);
    }
}

std::string missionBytes(World& world, std::int32_t index) {
    const CurrentWorld current(&world);
    if (!fillWorld(world, index)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

const char* landscapePath(std::int32_t index) {
    return index >= 0 && index < kLandscapeCount ? kLandscapeFiles[index][0] : "";
}

std::string landscapeSpeechText() {
    return "// The encounter landscapes' texts, added to the generic mission texts.\n"
           "qel_landscape_hint = \"Deal with them or leave over any edge of the field.\"\n"
           "sentinel = \"!\"\n";
}

bool fillLandscape(World& world, std::int32_t index) {
    if (index < 0 || index >= kLandscapeCount) return false;
    const CurrentWorld current(&world);
    if (!layField(world, kLandscapeSize, static_cast<std::uint32_t>(index + 21))) return false;
    setUpSquadSide(world, kLandscapeFiles[index][1], kLandscapeSpeechPath);
    // What the squad may do there stands in its objectives from the start.
    addObjective(world, "qel_landscape_hint");
    // The squad meets the encounter in the middle; its groups come from the generic points around.
    if (!placeSpawn("Revisit", kSquadPlayer, kLandscapeCentre, kLandscapeCentre)) return false;
    const float c = kLandscapeCentre;
    const float r = kLandscapeRing;
    for (const auto& [x, z] : {std::pair{c - r, c}, std::pair{c + r, c}, std::pair{c, c - r}, std::pair{c, c + r}}) {
        if (!placeSpawn("Generic", 0, x, z)) return false;
    }
    constexpr std::int32_t last = kLandscapeSize - skirmishart::kGroundSide;
    markExit(world, kLandscapeSize,
             [](std::int32_t x, std::int32_t z) { return x == 0 || z == 0 || x == last || z == last; });
    // Fields: a broken wall west of the middle; riverbank: a long bank along the east.
    if (index == 0)
        return skirmishgen::placeTile(world, skirmishart::kWallXTile, 120, 176) &&
               skirmishgen::placeTile(world, skirmishart::kWallZTile, 150, 200);
    for (std::int32_t z = 64; z < 320; z += 16) {
        if (!skirmishgen::placeTile(world, skirmishart::kWallZTile, 280, z)) return false;
    }
    return true;
}

std::string landscapeBytes(World& world, std::int32_t index) {
    const CurrentWorld current(&world);
    if (!fillLandscape(world, index)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace campaignmissiongen
