#include "CampaignMissions.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "data/generators/art/SkirmishArt.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/CatalogueMission.h"
#include "data/generators/missions/MinimapPicture.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapRegion.h"
#include "engine/map/Tile.h"
#include "engine/map/TileFlags.h"
#include "engine/object/Ref.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Door.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/CampaignActions.h"
#include "script/CharacterActions.h"
#include "script/Conditions.h"
#include "script/MissionFlowActions.h"
#include "script/QuantityConditions.h"
#include "script/SpeechActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

namespace campaignmissiongen {

namespace {

constexpr float kPlaceGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;

/// A tile of the skirmish art on the ground, map units; the map and its
/// picture on the wrist computer are both made from these.
struct Placement {
    const char* tile;
    std::int32_t x;
    std::int32_t z;
};

/// The outpost's shed: a wall along x with a gap for its door facing the
/// squad's entry, and a wall back north from its east end.
constexpr Placement kOutpostShed[] = {{skirmishart::kWallXTile, 64, 48},
                                      {skirmishart::kWallXTile, 88, 48},
                                      {skirmishart::kWallZTile, 102, 50},
                                      {skirmishart::kWallZTile, 102, 66}};
/// The shed's door in the gap, map units: a door of the starter template,
/// which a click opens (a painted door tile opened nothing).
constexpr std::int32_t kOutpostDoorX = 80;
constexpr std::int32_t kOutpostDoorZ = 48;
/// The medical kit left before the shed's door, on the squad's side of its
/// wall where the view shows it, world units, and its box's side in map units.
constexpr float kOutpostKitX = 21.0f;
constexpr float kOutpostKitZ = 9.0f;
constexpr std::int32_t kOutpostKitSide = 2;
/// The ferry's fence along x: where each piece starts.
constexpr std::int32_t kFerryFenceZ = 64;
constexpr std::int32_t kFerryFence[] = {0, 16, 32, 72, 88, 104, kMapSize - 16};
/// The wreck's broken walls.
constexpr Placement kWreck[] = {
    {skirmishart::kWallXTile, 40, 44}, {skirmishart::kWallZTile, 62, 52}, {skirmishart::kWallXTile, 72, 76}};

/// The ground tiles along the north edge lead out.
bool leadsNorth(std::int32_t, std::int32_t z) { return z >= kExitFromZ; }

/// Entities are filed at four map units to the world unit, as placeAt does.
std::int32_t mapUnits(float world) { return static_cast<std::int32_t>(world * 4.0f); }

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

/// A trigger under the name that runs the action at its first check.
void addAtFirstCheck(World& world, const char* name, TriggerProperty* action) {
    auto* trigger = new Trigger();
    trigger->name = name;
    trigger->addProperty(new ConditionAlways());
    trigger->addProperty(action);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// At the first check the objective is added; the trigger then goes, and
/// with no trigger left the exit grid opens. The game bar flags the new
/// objective until the wrist computer's briefings show it: nothing else
/// tells a player arriving what the place asks.
void addObjective(World& world, const char* key) {
    auto* objective = new ActionAddObjective();
    objective->objective = key;
    objective->popup = true;
    addAtFirstCheck(world, "objective", objective);
}

/// At the first check the campaign's pool takes the outpost's recruits.
void addOutpostRecruits(World& world) {
    auto* recruits = new ActionRecruitPool();
    recruits->tag = kOutpostRecruitTag;
    addAtFirstCheck(world, "recruits", recruits);
}

/// At the first check the ferry, the campaign's next place, is made known:
/// the world map marks it under its name and lists it, and the outpost's
/// objective names it, so a player leaving knows where to go.
void revealFerry(World& world) {
    auto* ferry = new ActionSetMissionState();
    ferry->missionKey = kNextLocationKey;
    ferry->state = 2;
    addAtFirstCheck(world, "next place", ferry);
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

/// The tiles a place puts on its field: the outpost's shed, the ferry's
/// fence with the landing's gap in its middle, the wreck's walls strewn over
/// the middle of the field.
std::vector<Placement> placeTiles(std::int32_t index) {
    switch (index) {
        case 0:
            return {std::begin(kOutpostShed), std::end(kOutpostShed)};
        case 1: {
            std::vector<Placement> fence;
            for (const std::int32_t x : kFerryFence) fence.push_back({skirmishart::kWallXTile, x, kFerryFenceZ});
            return fence;
        }
        default:
            return {std::begin(kWreck), std::end(kWreck)};
    }
}

bool placeAll(World& world, const std::vector<Placement>& tiles) {
    for (const Placement& tile : tiles) {
        if (!skirmishgen::placeTile(world, tile.tile, tile.x, tile.z)) return false;
    }
    return true;
}

/// The outpost: a shed in the east with a door that opens and a medical kit
/// left before it, and the recruit master near the squad's entry.
bool fillOutpost(World& world) {
    addOutpostRecruits(world);
    revealFerry(world);
    if (!placeRecruiter() || !placeAll(world, placeTiles(0))) return false;
    Door* door = skirmishgen::placeDoor(
        "shed door", Vector3(static_cast<float>(kOutpostDoorX) * 0.25f, kPlaceGround, kOutpostDoorZ * 0.25f),
        startertemplates::kDoor);
    if (door == nullptr) return false;
    door->setTagName(String(kOutpostDoorTag));
    auto* kit = skirmishgen::fromTemplate<Consumable>(startertemplates::kMedicalKit);
    if (kit == nullptr) return false;
    kit->setTagName(String(kOutpostKitTag));
    skirmishgen::placeAt(kit, Vector3(kOutpostKitX, kPlaceGround, kOutpostKitZ),
                         Integer3(kOutpostKitSide, 1, kOutpostKitSide));
    return true;
}

/// At the first check the ferry's film plays and goes into the archives.
void addFerryFilm(World& world) {
    auto* film = new ActionPlayBink();
    film->titleKeys = kFerryMovieTitle;
    film->movieFiles = kFerryMovie;
    addAtFirstCheck(world, "film", film);
}

/// The squad's living members inside the zone (or outside it), compared with the number.
TriggerCondition* squadAlive(const char* zone, bool inside, QualifiedNumber number) {
    auto* alive = new ConditionQuantityCheckPlayer();
    alive->players = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kSquadPlayer)};
    alive->check.type = QuantityType{"Alive", ""};
    alive->check.zone = zone;
    alive->check.inLocation = inside;
    alive->check.number = number;
    return alive;
}

/// The campaign's end: once every living member stands on the north band,
/// the objective is done, the ferry is marked complete, the closing word
/// shows until the player closes it and the campaign ends won. The band is
/// the place's exit band, open and shown from the start; while this trigger
/// waits it leads nowhere but here, not back to the world map.
void addFerryEnd(World& world) {
    Zone band;
    band.name = kFerryEndZone;
    band.x0 = 0.0f;
    band.x1 = static_cast<float>(kMapSize) * 0.25f;
    band.z0 = static_cast<float>(kExitFromZ) * 0.25f;
    band.z1 = static_cast<float>(kMapSize) * 0.25f;
    band.y0 = 0.0f;
    band.y1 = 64.0f;
    band.green = 1.0f;
    world.zones.push_back(band);

    auto* trigger = new Trigger();
    trigger->name = "campaign end";
    trigger->checkInterval = 0.5f;
    trigger->addProperty(squadAlive(kFerryEndZone, true, QualifiedNumber{QualifiedNumber::MoreThan, 0, 0}));
    trigger->addProperty(squadAlive(kFerryEndZone, false, QualifiedNumber{QualifiedNumber::LessThan, 1, 1}));
    auto* done = new ActionCompleteObjective();
    done->objective = kCampaignMissionFiles[1].objective;
    trigger->addProperty(done);
    auto* complete = new ActionMissionComplete();
    complete->missionKey = kFerryLocationKey;
    trigger->addProperty(complete);
    auto* closing = new ActionAddDebriefText();
    closing->key = kFerryClosingKey;
    trigger->addProperty(closing);
    trigger->addProperty(new ActionDisplayDebrief());
    auto* end = new ActionEndMission();
    end->exitTo = "Win Screen";
    trigger->addProperty(end);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// The ferry: its fence, the ferryman lying dead on the landing with his
/// pistol and pay on him, and a crate of supplies beside the squad's entry.
bool fillFerry(World& world) {
    if (!placeAll(world, placeTiles(1))) return false;
    addFerryFilm(world);
    auto* exits = new ActionToggleExitGrids();
    exits->exitGridsOn = true;
    addAtFirstCheck(world, "exits", exits);
    addFerryEnd(world);
    auto* body = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (body == nullptr) return false;
    body->displayName = "ferryman";
    body->playerIndex = 0;
    body->makeDead = 1;
    body->setTagName(String(kFerryBodyTag));
    skirmishgen::standAt(*body, Vector3(kFerryBodyX, kPlaceGround, kFerryBodyZ));
    auto* pistol = skirmishgen::fromTemplate<Weapon>(startertemplates::kPistol);
    if (pistol == nullptr || body->addToInventory(pistol->getHandle(), 1, 0).code != 0) return false;
    if (!skirmishgen::stockFrom(*body,
                                {{startertemplates::kPistolRounds, 8}, {"entities/items/money/scripQEL.ent", 40}}))
        return false;

    Container* crate = Container::createRegistered();
    if (crate == nullptr || !crate->setSprite(String(cataloguegen::kSpritePath))) return false;
    crate->displayName = "crate";
    crate->maximumWeight = 100;
    crate->setTagName(String(kFerryCrateTag));
    skirmishgen::placeAt(crate, Vector3(kFerryCrateX, kPlaceGround, kFerryCrateZ), Integer3(4, 6, 4));
    return skirmishgen::stockFrom(*crate, {{"entities/items/food/rations.ent", 3},
                                           {"entities/items/drink/water.ent", 2},
                                           {startertemplates::kMedicalKit, 1}});
}

// The wrist computer's map: the field as a square, north (larger z) up and
// east (larger x) right, as the page's north arrow shows; the panel's height
// holds five pixels to every two map units, so a wall two units thick shows.
constexpr std::int32_t kFieldPixels = kMapSize * 5 / 2;
static_assert(kFieldPixels <= minimapgen::kHeight);
constexpr std::int32_t kFieldLeft = (minimapgen::kWidth - kFieldPixels) / 2;
constexpr std::int32_t kFieldTop = (minimapgen::kHeight - kFieldPixels) / 2;

std::int32_t pictureX(std::int32_t x) { return kFieldLeft + x * kFieldPixels / kMapSize; }
std::int32_t pictureY(std::int32_t z) { return kFieldTop + (kMapSize - z) * kFieldPixels / kMapSize; }

/// A box on the ground, map units: x from x0 to x1, z from z0 to z1.
struct MapBox {
    std::int32_t x0;
    std::int32_t z0;
    std::int32_t x1;
    std::int32_t z1;

    std::int32_t middleX() const { return (x0 + x1) / 2; }
    std::int32_t middleZ() const { return (z0 + z1) / 2; }
};

/// The box a world point stands in, reaching the map units to each side.
MapBox around(float x, float z, std::int32_t reach) {
    return {mapUnits(x) - reach, mapUnits(z) - reach, mapUnits(x) + reach, mapUnits(z) + reach};
}

/// The box both boxes lie in.
MapBox spanning(const MapBox& a, const MapBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.z0, b.z0), std::max(a.x1, b.x1), std::max(a.z1, b.z1)};
}

Rect pictureArea(const MapBox& box) {
    return Rect(pictureX(box.x0), pictureY(box.z1), pictureX(box.x1), pictureY(box.z0));
}

/// The ground the shed's door covers.
constexpr MapBox kOutpostDoorBox{kOutpostDoorX, kOutpostDoorZ, kOutpostDoorX + skirmishart::kDoorWidth,
                                 kOutpostDoorZ + skirmishart::kDoorDepth};

/// The ground a placed tile covers.
MapBox footprint(const Placement& placed) {
    const Ref<Tile> tile = skirmishart::tileFor(placed.tile);
    if (!tile) return {placed.x, placed.z, placed.x, placed.z};
    return {placed.x, placed.z, placed.x + tile->size.x, placed.z + tile->size.z};
}

// Colours are blue, green, red.
constexpr Color kSurroundings(30, 40, 34, 255);
constexpr Color kGround(70, 96, 104, 255);
constexpr Color kExitGround(92, 150, 112, 255);
constexpr Color kEntryPad(130, 196, 140, 255);
constexpr Color kWall(168, 172, 170, 255);
constexpr Color kDoor(40, 92, 150, 255);

/// The field, its exit, the squad's ways in and the tiles placed on it.
Ref<ImageZAR> mapPicture(std::int32_t index) {
    std::vector<minimapgen::Patch> patches = {{Rect(0, 0, minimapgen::kWidth, minimapgen::kHeight), kSurroundings},
                                              {pictureArea({0, 0, kMapSize, kMapSize}), kGround}};
    constexpr std::int32_t side = skirmishart::kGroundSide;
    for (std::int32_t z = 0; z < kMapSize; z += side) {
        for (std::int32_t x = 0; x < kMapSize; x += side) {
            if (leadsNorth(x, z)) patches.push_back({pictureArea({x, z, x + side, z + side}), kExitGround});
        }
    }
    // A pad a world unit across under each spawn point, for the start marker to sit on.
    patches.push_back({pictureArea(around(kFirstVisitX, kFirstVisitZ, 2)), kEntryPad});
    patches.push_back({pictureArea(around(kRevisitX, kRevisitZ, 2)), kEntryPad});
    for (const Placement& placed : placeTiles(index)) patches.push_back({pictureArea(footprint(placed)), kWall});
    if (index == 0) patches.push_back({pictureArea(kOutpostDoorBox), kDoor});
    return minimapgen::paint(patches);
}

/// A marker over the middle of the box.
MinimapObjective markerOver(const MapBox& box, std::int32_t size, std::int32_t kind, std::int32_t number,
                            const char* key) {
    return minimapgen::marker(pictureX(box.middleX()), pictureY(box.middleZ()), size, kind, number, key);
}

/// The landing: the widest opening between two pieces of the ferry's fence.
MapBox ferryGap() {
    const std::vector<Placement> fence = placeTiles(1);
    MapBox gap{0, 0, 0, 0};
    for (std::size_t i = 0; i + 1 < fence.size(); ++i) {
        const MapBox west = footprint(fence[i]);
        const MapBox east = footprint(fence[i + 1]);
        if (east.x0 - west.x1 > gap.x1 - gap.x0) gap = {west.x1, west.z0, east.x0, west.z1};
    }
    return gap;
}

/// The markers: the squad's ways in, what the place's objective names (1)
/// and the exit (2).
std::vector<MinimapObjective> mapMarkers(std::int32_t index) {
    using minimapgen::kInfo;
    using minimapgen::kObjective;
    using minimapgen::kStartPos;
    std::vector<MinimapObjective> markers = {
        markerOver(around(kFirstVisitX, kFirstVisitZ, 0), 1, kStartPos, 0, "qel_marker_arrival"),
        markerOver(around(kRevisitX, kRevisitZ, 0), 0, kStartPos, 0, "qel_marker_return"),
        markerOver({0, kExitFromZ, kMapSize, kMapSize}, 1, kObjective, 2,
                   index == 1 ? "qel_ferry_marker_end" : "qel_marker_exit")};
    switch (index) {
        case 0: {
            const MapBox kit{mapUnits(kOutpostKitX), mapUnits(kOutpostKitZ), mapUnits(kOutpostKitX) + kOutpostKitSide,
                             mapUnits(kOutpostKitZ) + kOutpostKitSide};
            markers.push_back(markerOver(kOutpostDoorBox, 0, kObjective, 1, "qel_outpost_marker_shed"));
            markers.push_back(markerOver(kit, 0, kInfo, 0, "qel_outpost_marker_kit"));
            markers.push_back(markerOver(around(kOutpostRecruiterX, kOutpostRecruiterZ, 0), 0, kInfo, 0,
                                         "qel_outpost_marker_recruiter"));
            break;
        }
        case 1:
            markers.push_back(markerOver(ferryGap(), 1, kObjective, 1, "qel_ferry_marker_gap"));
            markers.push_back(markerOver(around(kFerryBodyX, kFerryBodyZ, 0), 0, kInfo, 0, "qel_ferry_marker_body"));
            break;
        default: {
            MapBox wreck = footprint(kWreck[0]);
            for (const Placement& placed : kWreck) wreck = spanning(wreck, footprint(placed));
            markers.push_back(markerOver(wreck, 2, kObjective, 1, "qel_wreck_marker_wreck"));
            break;
        }
    }
    return markers;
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

namespace {

/// The wrist computer's markers every place has: the text below the map and the title over the marker.
constexpr const char* kCommonMarkerTexts =
    "qel_marker_arrival = \"The squad arrives here on its first visit.\"\n"
    "title_qel_marker_arrival = \"Arrival\"\n"
    "qel_marker_return = \"On later visits the squad arrives here.\"\n"
    "title_qel_marker_return = \"Return\"\n"
    "qel_marker_exit = \"Stand the whole squad on the north edge to return to the world map.\"\n"
    "title_qel_marker_exit = \"Exit\"\n";

}  // namespace

/// Each table ends in the sentinel every table of the locale folder carries.
std::string speechText(std::int32_t index) {
    std::string text;
    switch (index) {
        case 0:
            text =
                "// The outpost's texts, added to the generic mission texts.\n"
                "qel_outpost_objective = \"Search the abandoned outpost, then leave by the north edge. On the world "
                "map, "
                "cross the river's bridge to the east and go to the ferry landing, marked on the map.\"\n"
                "\n"
                "// The wrist computer's map markers.\n"
                "qel_outpost_marker_shed = \"The shed's door faces south. Search inside.\"\n"
                "title_qel_outpost_marker_shed = \"Shed\"\n"
                "qel_outpost_marker_kit = \"A medical kit was left before the shed's door.\"\n"
                "title_qel_outpost_marker_kit = \"Medical kit\"\n"
                "qel_outpost_marker_recruiter = \"The recruiter takes on new hands. Talk to him.\"\n"
                "title_qel_outpost_marker_recruiter = \"Recruiter\"\n";
            break;
        case 1:
            text =
                "// The ferry's texts.\n"
                "qel_ferry_objective = \"Cross the landing through the gap in the fence and bring the whole squad "
                "to the north edge.\"\n"
                "\n"
                "// The closing word, shown once the squad stands on the north edge.\n"
                "title_qel_ferry_closing = \"The Far Bank\"\n"
                "qel_ferry_closing = \"The squad stands on the far bank. The landing is behind it, the road north "
                "lies open, and this journey ends here. Well done.\"\n"
                "\n"
                "// The wrist computer's map markers.\n"
                "qel_ferry_marker_end = \"Bring the whole squad to the north edge to end the journey.\"\n"
                "title_qel_ferry_marker_end = \"Far bank\"\n"
                "qel_ferry_marker_gap = \"The landing's gap, the one way through the fence.\"\n"
                "title_qel_ferry_marker_gap = \"Gap\"\n"
                "qel_ferry_marker_body = \"The ferryman lies dead on the landing. Search him.\"\n"
                "title_qel_ferry_marker_body = \"Ferryman\"\n"
                "\n"
                "// The dead ferryman, by his kind.\n"
                "name_ferryman = \"Ferryman\"\n";
            break;
        case 2:
            text =
                "// The wreck's texts.\n"
                "qel_wreck_objective = \"Look over the wreck, then leave by the north edge.\"\n"
                "\n"
                "// The wrist computer's map markers.\n"
                "qel_wreck_marker_wreck = \"What is left of the wreck lies strewn here.\"\n"
                "title_qel_wreck_marker_wreck = \"Wreck\"\n";
            break;
        default:
            return std::string();
    }
    return text + kCommonMarkerTexts + "sentinel = \"!\"\n";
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
    markExit(world, kMapSize, leadsNorth);
    addObjective(world, kCampaignMissionFiles[index].objective);
    const bool filled = index == 0   ? fillOutpost(world)
                        : index == 1 ? fillFerry(world)
                                     : placeAll(world, placeTiles(index));
    if (!filled) return false;
    world.minimapObjectives = mapMarkers(index);
    world.mplayerHeader.minimapImage = mapPicture(index);
    return static_cast<bool>(world.mplayerHeader.minimapImage);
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
           "\n"
           "// Shown before anyone moves.\n"
           "title_qel_landscape_meeting = \"Hostiles Ahead\"\n"
           "qel_landscape_meeting = \"Hostiles are close by. Nothing moves until this note is closed.\\n\\n"
           "To fight turn by turn, press Return: the note closes and your squad moves first. Space ends a "
           "member's turn, Shift+Space the squad's. Once no hostile is left, Return goes back to real "
           "time.\\n\\n"
           "To open every fight turn by turn, set Turn-based in the game options.\"\n"
           "title_qel_landscape_meeting_turns = \"Hostiles Ahead\"\n"
           "qel_landscape_meeting_turns = \"Hostiles are close by. The fight runs turn by turn, your squad "
           "first; nothing moves until this note is closed.\\n\\n"
           "Space ends a member's turn, Shift+Space the squad's. Once no hostile is left, Return goes back "
           "to real time.\"\n"
           "sentinel = \"!\"\n";
}

namespace {

/// Set by a meeting's note: the one shown, in real time or in turns.
constexpr const char* kMeetingNotedVariable = "meeting noted";

/// A trigger run at the first check, once a meeting's side stands on the
/// field: the squad and the meeting are spawned after the triggers that run
/// before the first tick.
Trigger* atFirstCheckWithHostiles(World& world, const char* name) {
    auto* trigger = new Trigger();
    trigger->name = name;
    auto* hostiles = new ConditionQuantityCheckPlayer();
    hostiles->players = PlayerSelection{PlayerSelection::EnemiesOf, static_cast<std::uint8_t>(kSquadPlayer)};
    hostiles->check.type = QuantityType{"Alive", ""};
    hostiles->check.number = QualifiedNumber{QualifiedNumber::MoreThan, 0, 0};
    trigger->addProperty(hostiles);
    world.triggers.add(trigger);
    return trigger;
}

/// A meeting opens at the first tick, before anyone has had time to act:
/// turn by turn when the game's setting asks for it, and with a note that
/// holds the game until it is read: in real time it tells how to fight turn
/// by turn, in turns that the fight already runs so. One note a meeting.
void addMeetingStart(World& world) {
    Trigger* turns = atFirstCheckWithHostiles(world, "meeting in turns");
    turns->addProperty(new ActionStartCombatMode());
    turns->computeEventMask();
    static const struct {
        const char* trigger;
        const char* playMode;
        const char* text;
    } notes[] = {{"meeting note", "CTB", "qel_landscape_meeting"},
                 {"meeting note in turns", "TB", "qel_landscape_meeting_turns"}};
    for (const auto& n : notes) {
        Trigger* note = atFirstCheckWithHostiles(world, n.trigger);
        auto* mode = new ConditionWorldPlayModeEquals();
        mode->mode = n.playMode;
        note->addProperty(mode);
        auto* unnoted = new ConditionVariable();
        unnoted->variable = kMeetingNotedVariable;
        note->addProperty(unnoted);
        auto* noted = new ActionSetVariable();
        noted->variable = kMeetingNotedVariable;
        noted->value = "1";
        note->addProperty(noted);
        auto* text = new ActionDisplayWorldText();
        text->textKey = n.text;
        note->addProperty(text);
        note->computeEventMask();
    }
}

}  // namespace

bool fillLandscape(World& world, std::int32_t index) {
    if (index < 0 || index >= kLandscapeCount) return false;
    const CurrentWorld current(&world);
    if (!layField(world, kLandscapeSize, static_cast<std::uint32_t>(index + 21))) return false;
    setUpSquadSide(world, kLandscapeFiles[index][1], kLandscapeSpeechPath);
    // What the squad may do there stands in its objectives from the start.
    addObjective(world, "qel_landscape_hint");
    addMeetingStart(world);
    // The edges lead out from the start: a meeting's triggers, which wait
    // for hostiles, must not keep them shut on a field without any.
    auto* exits = new ActionToggleExitGrids();
    exits->exitGridsOn = true;
    addAtFirstCheck(world, "exits", exits);
    // The squad meets the encounter in the middle; its groups come from the generic points around.
    if (!placeSpawn("Revisit", kSquadPlayer, kLandscapeCentre, kLandscapeCentre)) return false;
    const float c = kLandscapeCentre;
    const float a = kLandscapeAcross;
    const float b = kLandscapeAlong;
    // A point for each force a meeting may bring (the world map rolls five at most).
    const float d = kLandscapeAhead;
    for (const auto& [x, z] : {std::pair{c - a, c - b}, std::pair{c + a, c - b}, std::pair{c - a, c + b},
                               std::pair{c + a, c + b}, std::pair{c, c - d}, std::pair{c, c + d}}) {
        if (!placeSpawn("Generic", 0, x, z)) return false;
    }
    constexpr std::int32_t last = kLandscapeSize - skirmishart::kGroundSide;
    markExit(world, kLandscapeSize,
             [](std::int32_t x, std::int32_t z) { return x == 0 || z == 0 || x == last || z == last; });
    // Fields: a broken wall west of the middle; riverbank: a long bank along
    // the east, beyond the meeting's points, so no member of a meeting stands
    // behind it where the squad can neither see nor reach it.
    if (index == 0)
        return skirmishgen::placeTile(world, skirmishart::kWallXTile, 120, 176) &&
               skirmishgen::placeTile(world, skirmishart::kWallZTile, 150, 200);
    for (std::int32_t z = 64; z < 320; z += 16) {
        if (!skirmishgen::placeTile(world, skirmishart::kWallZTile, 356, z)) return false;
    }
    return true;
}

std::string landscapeBytes(World& world, std::int32_t index) {
    const CurrentWorld current(&world);
    if (!fillLandscape(world, index)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace campaignmissiongen
