/*
 * Builds a small peaceful outpost mission in a World and returns it as mission file text. The
 * bytes come from filling the World, which lays the ground and then places two sides, and from
 * writing that World into an in-memory file. A failed step passes false upward and ends as an
 * empty string. Speech links the parts by name: a character's click speech names a speech node,
 * the node's line names a key, and the speech text gives that key its words.
 */
#include "OutpostMission.h"

#include "data/core/art/generator/SkirmishArt.h"
#include "data/core/entities/generator/StarterTemplates.h"
#include "data/core/missions/generator/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/world/CurrentWorld.h"
#include "game/world/SpeechNode.h"
#include "game/world/World.h"

namespace outpostgen {

namespace {

constexpr std::int32_t kOutpostMapSize = 128;
// Map units are a quarter of a world unit, so this is the top of the ground in world units, the
// height characters stand at.
constexpr float kOutpostGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;
// A side's number is both its index in the World's players and its team.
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
    item->setCount(count);
    return holder.addToInventory(item->getHandle(), count, 0).code == 0;
}

// The players list must already reach the side's index, since the new character is added to that
// player's members. Null means the template gave no actor.
Actor* character(World& world, std::int32_t side, const char* name, const Vector3& at) {
    auto* actor = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (actor == nullptr) return nullptr;
    actor->displayName = name;
    actor->setTagName(String(name));
    actor->setCustomName(String(name));
    actor->playerIndex = side;
    skirmishgen::standAt(*actor, at);
    world.players[static_cast<std::size_t>(side)].addMember(actor->getHandle());
    return actor;
}

// Only the first line is filled, and it holds a text key, not the words shown.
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
    world.mplayerHeader.maxPlayers = 1;
    world.teams[1].mpEnabled = 1;
    // Sides 1 and 2 are used as indexes, so the list needs three entries; entry 0 is given no
    // members here.
    world.players.resize(3);
    for (std::int32_t side : {kSquadSide, kOutpostSide}) {
        Player& player = world.players[static_cast<std::size_t>(side)];
        player.index = side;
        player.info.team = side;
    }
    world.players[kSquadSide].name = "Squad";
    world.players[kOutpostSide].name = "Outpost";
    world.players[kOutpostSide].setControlType(Player::Computer);
    // The outpost neither fights the squad nor sides with it.
    world.defaultRelations[kSquadSide * 9 + kOutpostSide] = 0;
    // Relations are stored nine to a row, one entry for each direction: squad to outpost is 1 * 9
    // + 2 = 11, outpost to squad 2 * 9 + 1 = 19.
    world.defaultRelations[kOutpostSide * 9 + kSquadSide] = 0;
    world.resetRelations();

    // In map units 16 is 64, the middle of the 128-unit map; the trader stands 2 world units away
    // along x and the guard 3 along z.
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
    // Must equal the name of a speech node added below, as must the guard's.
    trader->clickSpeech = kTraderGreeting;
    Actor* guard = character(world, kOutpostSide, kGuardName, Vector3(16.0f, kOutpostGround, 19.0f));
    if (guard == nullptr) return false;
    guard->clickSpeech = kGuardLine;
    world.speechNodes.push_back(speechNode(SpeechNode::Windowed, kTraderGreeting, "outpost_trader_hello"));
    world.speechNodes.push_back(speechNode(SpeechNode::Floating, kGuardLine, "outpost_guard_hello"));
    return true;
}

}  // namespace

// The keys must match the line names given to the speech nodes.
std::string speechText() {
    return "// The outpost mission's texts, added to the generic mission texts.\n"
           "outpost_trader_hello = \"Scrip spends here, friend. Trade, or try your luck?\"\n"
           "outpost_guard_hello = \"Keep your hands where I can see them.\"\n";
}

bool fillWorld(World& world) {
    const CurrentWorld current(&world);
    world.reset();
    // A fixed seed, set before anything is placed, makes draws from the World's generator repeat
    // from run to run.
    world.getRandom().seed = 1;
    // The grid comes before the ground, because laying tiles looks up the map's regions and fails
    // where there is none.
    world.map.createGrid(Box3(0, 0, 0, kOutpostMapSize, 256, kOutpostMapSize));
    world.map.setPlayArea(Box3(0, 0, 0, kOutpostMapSize, 256, kOutpostMapSize));
    return skirmishgen::layGround(world, kOutpostMapSize) && placeSides(world);
}

// Discards what the World held and leaves it filled with the mission; its entities are not removed
// here.
std::string missionBytes(World& world) {
    const CurrentWorld current(&world);
    if (!fillWorld(world)) return std::string();
    Ref<StringFile> file = makeRef<StringFile>();
    if (!world.writeWorldFile(file.get(), nullptr, nullptr, nullptr)) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

}  // namespace outpostgen
