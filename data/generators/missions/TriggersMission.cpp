#include "TriggersMission.h"

#include <vector>

#include "data/generators/art/SkirmishArt.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapRegion.h"
#include "engine/map/TileFlags.h"
#include "engine/object/Ref.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/CampaignActions.h"
#include "script/Conditions.h"
#include "script/MissionFlowActions.h"
#include "script/SpeechActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

namespace triggersgen {

namespace {

/// Map units on each side of the square map.
constexpr std::int32_t kTriggersMapSize = 128;
constexpr float kTriggersGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;
/// The local human's slot: the squad the mission is about.
constexpr std::int32_t kSquadPlayer = 1;

/// The ground around the squad, in map units: its tiles are the exit grid.
constexpr std::int32_t kExitGridFrom = 32;
constexpr std::int32_t kExitGridTo = 96;

/// Marks the ground tiles around the squad as exit grid.
void markExitGrid(World& world) {
    for (std::int32_t z = kExitGridFrom; z < kExitGridTo; z += skirmishart::kGroundSide) {
        for (std::int32_t x = kExitGridFrom; x < kExitGridTo; x += skirmishart::kGroundSide) {
            MapRegion* region = world.map.getRegionAt(x, z);
            if (region == nullptr) continue;
            std::vector<MapObjectCore*> tiles;
            region->appendTiles(tiles);
            for (MapObjectCore* tile : tiles) {
                if (tile->position.x == x && tile->position.z == z)
                    world.map.setTileFlags(*tile, static_cast<std::uint16_t>(tile->flags | TileFlag::kExit));
            }
        }
    }
}

/// The squad: one unarmed Human of the local player in the middle of the map.
bool placeSquad(World& world) {
    world.mplayerHeader.mapNameKey = "Triggers";
    world.mplayerHeader.speechFilePath = kSpeechPath;
    skirmishgen::setUpPlayers(world, kSquadPlayer);
    world.players[kSquadPlayer].name = "Squad";
    world.resetRelations();
    auto* actor = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (actor == nullptr) return false;
    actor->displayName = "squad leader";
    actor->playerIndex = kSquadPlayer;
    skirmishgen::standAt(*actor, Vector3(16.0f, kTriggersGround, 16.0f));
    world.players[kSquadPlayer].addMember(actor->getHandle());
    return true;
}

/// Blocking: each action waits for the one before it, so the briefing is read
/// before the objective is added and the debriefing shows after the sound.
void addAction(Trigger& trigger, TriggerProperty* action) {
    action->setBlocking(true);
    trigger.addProperty(action);
}

TriggerProperty* debrief(std::int32_t position) {
    auto* add = new ActionAddDebriefText();
    add->position = position;
    String key;
    key.format("triggers_debrief_%d", static_cast<int>(position));
    add->key = key;
    return add;
}

/// The briefing trigger runs its actions one after another at the first
/// check; the exit trigger ends the mission once they are done.
void addTriggersTriggers(World& world, const Options& options) {
    auto* briefing = new Trigger();
    briefing->name = "briefing";
    briefing->addProperty(new ConditionAlways());
    auto* text = new ActionDisplayWorldText();
    text->textKey = "triggers_briefing";
    addAction(*briefing, text);
    auto* objective = new ActionAddObjective();
    objective->objective = "triggers_objective";
    objective->popup = true;
    addAction(*briefing, objective);
    // Out of order: Display Debrief shows them by position.
    for (std::int32_t position : {5, 1, 3}) addAction(*briefing, debrief(position));
    auto* sound = new ActionPlayWav();
    sound->file = kSoundPath;
    addAction(*briefing, sound);
    if (options.movie) {
        auto* movie = new ActionPlayBink();
        movie->titleKeys = "triggers_movie";
        movie->movieFiles = "movies/triggers.bik";
        addAction(*briefing, movie);
    }
    auto* complete = new ActionCompleteObjective();
    complete->objective = "triggers_objective";
    addAction(*briefing, complete);
    auto* grids = new ActionToggleExitGrids();
    grids->exitGridsOn = true;
    addAction(*briefing, grids);
    addAction(*briefing, new ActionDisplayDebrief());
    auto* done = new ActionSetVariable();
    done->variable = kDoneVariable;
    done->value = "1";
    addAction(*briefing, done);
    briefing->computeEventMask();
    world.triggers.add(briefing);

    auto* exit = new Trigger();
    exit->name = "exit";
    auto* finished = new ConditionVariable();
    finished->variable = kDoneVariable;
    finished->value = "1";
    exit->addProperty(finished);
    // The squad stands on the exit grid from the start: once the briefing's
    // actions have opened the grids, it is there.
    auto* atExit = new ConditionAllAliveAtExitGrids();
    atExit->players = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kSquadPlayer)};
    exit->addProperty(atExit);
    auto* end = new ActionEndMission();
    end->exitTo = "Win Screen";
    exit->addProperty(end);
    exit->computeEventMask();
    world.triggers.add(exit);
}

}  // namespace

std::string speechText() {
    return "// The triggers mission's texts, added to the generic mission texts.\n"
           "title_triggers_briefing = \"Briefing\"\n"
           "triggers_briefing = \"Stand fast: the exit grid opens once the objective is done.\"\n"
           "triggers_objective = \"Hold the exit grid\"\n"
           "title_triggers_debrief_1 = \"Debriefing\"\n"
           "triggers_debrief_1 = \"The squad held the grid.\"\n"
           "triggers_debrief_3 = \"Nobody was hurt.\"\n"
           "triggers_debrief_5 = \"The way out is open.\"\n"
           "triggers_movie = \"Triggers\"\n";
}

bool fillWorld(World& world, const Options& options) {
    const CurrentWorld current(&world);
    world.reset();
    world.getRandom().seed = 1;
    world.map.createGrid(Box3(0, 0, 0, kTriggersMapSize, 256, kTriggersMapSize));
    world.map.setPlayArea(Box3(0, 0, 0, kTriggersMapSize, 256, kTriggersMapSize));
    if (!skirmishgen::layGround(world, kTriggersMapSize) || !placeSquad(world)) return false;
    markExitGrid(world);
    addTriggersTriggers(world, options);
    return true;
}

std::string missionBytes(World& world, const Options& options) {
    const CurrentWorld current(&world);
    if (!fillWorld(world, options)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace triggersgen
