/*
 * Builds a small peaceful mission in a World and turns it into mission file bytes. missionBytes
 * calls fillWorld, which resets the World, lays the ground, places the two sides with their goods
 * and speech, then adds objectives, map markers and the debriefing trigger. The first step that
 * fails ends the build, and missionBytes then returns an empty string. Entities are created
 * without being handed a World, so the target must be the current one throughout. Objectives,
 * markers, speech and debriefing hold only text keys; speechText supplies the words, so a key must
 * be changed in both places.
 */
#include "OutpostMission.h"

#include "data/generators/art/SkirmishArt.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/CatalogueMission.h"
#include "data/generators/missions/MinimapPicture.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/usable/Container.h"
#include "game/world/CurrentWorld.h"
#include "game/world/SpeechNode.h"
#include "game/world/World.h"
#include "script/CampaignActions.h"
#include "script/Conditions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"

namespace outpostgen {

namespace {

// In map units, four to a world unit: the field is 128 / 4 = 32 world units across, and the leader
// at (16, 16) stands in its middle.
constexpr std::int32_t kOutpostMapSize = 128;
// The top of the ground tiles in world units; anything placed lower would stand inside them.
constexpr float kOutpostGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;
// Both sides are indexes into world.players, where setUpPlayers fills the slots from 1 on.
constexpr std::int32_t kSquadSide = 1;
constexpr std::int32_t kOutpostSide = 2;
constexpr const char* kScripTemplate = "entities/items/money/scripQEL.ent";
constexpr const char* kPullTabsTemplate = "entities/items/money/pullTabs.ent";
constexpr const char* kTraderGreeting = "outpost_trader_greeting";
constexpr const char* kGuardLine = "outpost_guard_line";

/// A stack of a starter template in the holder's inventory.
bool stock(Actor& holder, const char* path, std::int32_t count) {
    Entity* item = liveEntity(createEntityFromFile(String(path), -1));
    if (item == nullptr) return false;
    // The item's own count and the count handed to the inventory must agree for the whole stack to
    // go in.
    item->setCount(count);
    return holder.addToInventory(item->getHandle(), count, 0).code == 0;
}

// Makes a character from the starter Human template for one side. That side's slot in
// world.players must already exist, so setUpPlayers has to run first. Null when the template gives
// no Actor.
Actor* character(World& world, std::int32_t side, const char* name, const Vector3& at) {
    auto* actor = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (actor == nullptr) return nullptr;
    actor->displayName = name;
    actor->setTagName(String(name));
    actor->setCustomName(String(name));
    actor->playerIndex = side;
    skirmishgen::standAt(*actor, at);
    // The link runs both ways: the actor holds its player's index and the player lists the actor's
    // handle.
    world.players[static_cast<std::size_t>(side)].addMember(actor->getHandle());
    return actor;
}

/// The wrist computer's map: the ground, the road north, the trading post and the guard's post.
Ref<ImageZAR> mapPicture() {
    // Colours are blue, green, red.
    return minimapgen::paint({{Rect(0, 0, minimapgen::kWidth, minimapgen::kHeight), Color(34, 60, 52, 255)},
                              {Rect(240, 0, 270, 330), Color(70, 96, 110, 255)},
                              {Rect(300, 150, 380, 210), Color(90, 120, 140, 255)},
                              {Rect(200, 230, 230, 260), Color(80, 100, 120, 255)}});
}

/// The objectives, the first already done on arrival, the map's markers of
/// each kind ("Info", "Objective", "Start Pos") and the debriefing.
bool describeMission(World& world) {
    world.objectives = {String("outpost_objective_arrive"), String("outpost_objective_trade"),
                        String("outpost_objective_leave")};
    // Repeats the first objective's key exactly, since the two lists are tied together by the key
    // text.
    world.completedObjectives = {String("outpost_objective_arrive")};
    using minimapgen::marker;
    // Positions are pixels of mapPicture, not map units. The trader's (340, 180) is the middle of
    // the patch from (300, 150) to (380, 210), and the guard's (215, 245) the middle of his, so a
    // moved patch needs its marker moved too.
    world.minimapObjectives = {marker(340, 180, 1, minimapgen::kObjective, 1, "outpost_marker_trader"),
                               marker(255, 20, 0, minimapgen::kObjective, 2, "outpost_marker_road"),
                               marker(215, 245, 0, minimapgen::kInfo, 0, "outpost_marker_guard"),
                               marker(140, 290, 2, minimapgen::kStartPos, 0, "outpost_marker_start")};
    world.mplayerHeader.minimapImage = mapPicture();
    // The debriefing the mission's end shows, filed at the start.
    auto* debriefing = new Trigger();
    debriefing->name = "debriefing";
    debriefing->addProperty(new ConditionAlways());
    // Gives the keys outpost_debrief_1 and outpost_debrief_2; a further position needs its own
    // text in speechText.
    for (std::int32_t position : {1, 2}) {
        auto* line = new ActionAddDebriefText();
        line->position = position;
        String key;
        key.format("outpost_debrief_%d", static_cast<int>(position));
        line->key = key;
        debriefing->addProperty(line);
    }
    // Called once the condition and both actions are in, so that the mask covers them.
    debriefing->computeEventMask();
    world.triggers.add(debriefing);
    // A picture that could not be encoded is null and fails the whole mission.
    return static_cast<bool>(world.mplayerHeader.minimapImage);
}

/// The outpost's chest beside where the squad arrives, a few supplies in it:
/// what the squad finds there it takes in the loot window.
bool placeChest() {
    Container* chest = Container::createRegistered();
    // The chest is seen and clicked through its sprite, so a missing sprite counts as failure.
    if (chest == nullptr || !chest->setSprite(String(cataloguegen::kSpritePath))) return false;
    chest->displayName = kChestName;
    chest->maximumWeight = 100;
    // Two world units from the leader at x 16. The box is in map units: 4 by 6 by 4 is 1 by 1.5 by
    // 1 world units.
    skirmishgen::placeAt(chest, Vector3(14.0f, kOutpostGround, 16.0f), Integer3(4, 6, 4));
    for (const auto& [path, count] :
         {std::pair{"entities/items/food/rations.ent", 2}, std::pair{"entities/items/drink/water.ent", 1},
          std::pair{"entities/items/ammo/rounds9mm.ent", 12}}) {
        Entity* item = liveEntity(createEntityFromFile(String(path), -1));
        // Entities made before a failure stay in the World; missiontool::generate removes them
        // afterwards.
        if (item == nullptr) return false;
        item->setCount(count);
        if (chest->addToInventory(item->getHandle(), count, 1).code != 0) return false;
    }
    return true;
}

// The name is what a character's clickSpeech refers to, while the line is a key of the text table.
// Only the first line is filled.
SpeechNode speechNode(SpeechNode::Kind kind, const char* name, const char* line) {
    SpeechNode node;
    node.kind = kind;
    node.name = name;
    node.lines[0] = line;
    return node;
}

bool placeSides(World& world) {
    world.mplayerHeader.mapNameKey = "Outpost";
    world.mplayerHeader.speechFilePath = kSpeechPath;
    skirmishgen::setUpPlayers(world, kOutpostSide);
    world.players[kSquadSide].name = "Squad";
    world.players[kOutpostSide].name = "Outpost";
    world.players[kOutpostSide].setControlType(Player::Computer);
    // The outpost neither fights the squad nor sides with it.
    world.defaultRelations[kSquadSide * 9 + kOutpostSide] = 0;
    // The table has nine entries to a row, so the pair lies at 1 * 9 + 2 = 11 and 2 * 9 + 1 = 19.
    // Each direction is stored separately and both must be set.
    world.defaultRelations[kOutpostSide * 9 + kSquadSide] = 0;
    // Has to follow the changes to the defaults, which it puts into force.
    world.resetRelations();

    Actor* leader = character(world, kSquadSide, "squad leader", Vector3(16.0f, kOutpostGround, 16.0f));
    if (leader == nullptr || !stock(*leader, kScripTemplate, 200) || !stock(*leader, kPullTabsTemplate, 30))
        return false;
    Actor* trader = character(world, kOutpostSide, kTraderName, Vector3(18.0f, kOutpostGround, 16.0f));
    if (trader == nullptr || !stock(*trader, "entities/items/misc/rope.ent", 2) ||
        !stock(*trader, "entities/items/drink/water.ent", 3) || !stock(*trader, startertemplates::kMedicalKit, 1))
        return false;
    trader->barterRole = 1;
    trader->barterInScrip = 1;
    trader->gambleRole = 1;
    // Must equal the name of a speech node; both use the same constant, and the nodes are added at
    // the end.
    trader->clickSpeech = kTraderGreeting;
    Actor* guard = character(world, kOutpostSide, kGuardName, Vector3(16.0f, kOutpostGround, 19.0f));
    if (guard == nullptr) return false;
    guard->clickSpeech = kGuardLine;
    if (!placeChest()) return false;
    world.speechNodes.push_back(speechNode(SpeechNode::Windowed, kTraderGreeting, "outpost_trader_hello"));
    world.speechNodes.push_back(speechNode(SpeechNode::Floating, kGuardLine, "outpost_guard_hello"));
    return true;
}

}  // namespace

// Each marker needs two entries, its key and the key with "title_" in front.
std::string speechText() {
    return "// The outpost mission's texts, added to the generic mission texts.\n"
           "outpost_trader_hello = \"Scrip spends here, friend. Trade, or try your luck?\"\n"
           "outpost_guard_hello = \"Keep your hands where I can see them.\"\n"
           "\n"
           "// The briefing, which the wrist computer shows first.\n"
           "MISSION_OUTPOST_BRIEF = \"The outpost on the old road still trades. Meet its trader, stock up, and "
           "leave by the road north.\"\n"
           "\n"
           "// The objectives.\n"
           "outpost_objective_arrive = \"Reach the outpost.\"\n"
           "outpost_objective_trade = \"Trade with the outpost's trader.\"\n"
           "outpost_objective_leave = \"Leave by the road north.\"\n"
           "\n"
           "// The map's markers: the text below the map and the title over the marker.\n"
           "outpost_marker_trader = \"The trader keeps his stall in the old shed.\"\n"
           "title_outpost_marker_trader = \"Trader\"\n"
           "outpost_marker_road = \"The road north leaves the outpost here.\"\n"
           "title_outpost_marker_road = \"Road north\"\n"
           "outpost_marker_guard = \"A guard watches the squad from his post.\"\n"
           "title_outpost_marker_guard = \"Guard\"\n"
           "outpost_marker_start = \"The squad arrives here.\"\n"
           "title_outpost_marker_start = \"Arrival\"\n"
           "\n"
           "// The debriefing at the mission's end.\n"
           "title_outpost_debrief_1 = \"Debriefing\"\n"
           "outpost_debrief_1 = \"The squad reached the outpost and traded with it.\"\n"
           "outpost_debrief_2 = \"The road north lies open.\"\n";
}

bool fillWorld(World& world) {
    const CurrentWorld current(&world);
    world.reset();
    // A fixed seed, set after the reset, keeps random draws from changing the bytes between runs.
    world.getRandom().seed = 1;
    world.map.createGrid(Box3(0, 0, 0, kOutpostMapSize, 256, kOutpostMapSize));
    world.map.setPlayArea(Box3(0, 0, 0, kOutpostMapSize, 256, kOutpostMapSize));
    return skirmishgen::layGround(world, kOutpostMapSize) && placeSides(world) && describeMission(world);
}

std::string missionBytes(World& world) {
    // The guard inside fillWorld ends when that call returns; this one keeps the World current
    // while it is written.
    const CurrentWorld current(&world);
    if (!fillWorld(world)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace outpostgen
