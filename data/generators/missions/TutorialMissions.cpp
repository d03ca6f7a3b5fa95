#include "TutorialMissions.h"

#include <algorithm>

#include "data/generators/art/SkirmishArt.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/usable/Door.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/Conditions.h"
#include "script/MissionFlowActions.h"
#include "script/QuantityConditions.h"
#include "script/SpeechActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"

namespace tutorialgen {

namespace {

/// Map units on each side of the square map: a field of 32 world units.
constexpr std::int32_t kTutorialMapSize = 128;
constexpr float kTutorialGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;
/// The one foe of the fight.
constexpr std::int32_t kFoePlayer = 2;

struct TutorialFiles {
    const char* mission;
    const char* speech;
    const char* objective;
    const char* hint;
    const char* name;
};

constexpr TutorialFiles kTutorialFiles[kTutorialCount] = {
    {"campaigns/missions/tutorials/tut1.mis", "locale/missions/tutorial1/tutorial1.txt", "tutorial1_objective",
     "tutorial1_hint", "Moving Out"},
    {"campaigns/missions/tutorials/tut2a.mis", "locale/missions/tutorial2/tutorial2a.txt", "tutorial2a_objective",
     "tutorial2a_hint", "Locks and Keys"},
    {"campaigns/missions/tutorials/tut2b.mis", "locale/missions/tutorial2/tutorial2b.txt", "tutorial2b_objective",
     "tutorial2b_hint", "First Fight"},
    {"campaigns/missions/tutorials/tut2c.mis", "locale/missions/tutorial2/tutorial2c.txt", "tutorial2c_objective",
     "tutorial2c_hint", "Patching Up"},
};

/// Where the squad enters, in world units: the south-west of the field.
const Vector3 kSquadStart(8.0f, kTutorialGround, 6.0f);

/// A squad member of the starter Human, standing n places east of the start.
Actor* placeTutorialMember(World& world, std::int32_t n, const char* name) {
    auto* actor = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (actor == nullptr) return nullptr;
    actor->displayName = name;
    actor->playerIndex = kSquadPlayer;
    skirmishgen::standAt(*actor, kSquadStart + Vector3(3.0f * static_cast<float>(n), 0.0f, 0.0f));
    world.players[kSquadPlayer].addMember(actor->getHandle());
    return actor;
}

/// Puts a made item in a pack; false when it was not made or not taken.
bool packItem(Entity* holder, Entity* item) {
    return holder != nullptr && item != nullptr &&
           holder->addToInventory(item->getHandle(), item->getCount(), 0).code == 0;
}

/// A gun of a starter template in the character's first hand, its magazine
/// full, with spare rounds in the pack.
bool armWith(Actor& actor, const char* gunPath, const char* roundsPath, std::int32_t spare) {
    Weapon* gun = skirmishgen::fromTemplate<Weapon>(gunPath);
    Ammo* loaded = skirmishgen::fromTemplate<Ammo>(roundsPath);
    Ammo* more = skirmishgen::fromTemplate<Ammo>(roundsPath);
    if (gun == nullptr || loaded == nullptr || more == nullptr) return false;
    loaded->count = gun->magazineCapacity;
    gun->loadedAmmo = loaded->getHandle();
    more->count = spare;
    return skirmishgen::holdInFirstHand(actor, gun) && packItem(&actor, more);
}

/// The players, the squad's spawn point and the header every tutorial shares.
bool setUpTutorial(World& world, std::int32_t index, std::int32_t players) {
    const TutorialFiles& files = kTutorialFiles[index];
    world.mplayerHeader.mapNameKey = files.name;
    world.mplayerHeader.speechFilePath = files.speech;
    skirmishgen::setUpPlayers(world, players);
    world.players[kSquadPlayer].name = "Squad";
    SpawnPoint* entry = SpawnPoint::createRegistered();
    if (entry == nullptr) return false;
    entry->type = "Specific Player";
    entry->playerIndex = kSquadPlayer;
    skirmishgen::placeAt(entry, kSquadStart + Vector3(0.0f, 0.0f, -2.0f), Integer3(1, 1, 1));
    return true;
}

/// At the first check the objective is added, and the tutorial's hint
/// opens in the text pop-up under the tutorial's name.
void addObjectiveTrigger(World& world, std::int32_t index) {
    auto* trigger = new Trigger();
    trigger->name = "objective";
    trigger->addProperty(new ConditionAlways());
    auto* objective = new ActionAddObjective();
    objective->objective = kTutorialFiles[index].objective;
    trigger->addProperty(objective);
    auto* hint = new ActionDisplayWorldText();
    hint->textKey = kTutorialFiles[index].hint;
    trigger->addProperty(hint);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// Once the goal holds, the objective is completed and the mission ends on the screen.
void addEndTrigger(World& world, const char* name, TriggerCondition* goal, const char* objectiveKey,
                   const char* endScreen) {
    auto* trigger = new Trigger();
    trigger->name = name;
    trigger->checkInterval = 0.5f;
    trigger->addProperty(goal);
    if (objectiveKey != nullptr) {
        auto* complete = new ActionCompleteObjective();
        complete->objective = objectiveKey;
        trigger->addProperty(complete);
    }
    auto* end = new ActionEndMission();
    end->exitTo = endScreen;
    trigger->addProperty(end);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// The player's squad members alive (inside the zone, or anywhere), compared with the number.
TriggerCondition* squadAlive(std::int32_t player, const char* zone, QualifiedNumber number) {
    auto* alive = new ConditionQuantityCheckPlayer();
    alive->players = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(player)};
    alive->check.type = QuantityType{"Alive", ""};
    alive->check.zone = zone;
    alive->check.number = number;
    return alive;
}

/// A flag standing at the point: a zone is drawn in the editor only, so the
/// flags show the player where it lies.
bool plantFlag(float x, float z) {
    Scenary* flag = Scenary::createRegistered();
    if (flag == nullptr) return false;
    flag->displayName = "flag";
    flag->spritePath = skirmishart::kFlagSprite;
    // The sprite's box is centred on the point, as a load places it.
    flag->drawingOffset = Vector3(-0.5f, 0.0f, -0.5f);
    skirmishgen::placeAt(flag, Vector3(x, kTutorialGround, z), Integer3(4, 1, 4));
    return true;
}

/// Reach the marked zone: two squad members and a green zone across the field,
/// a flag at each of its corners.
/// The scout carries a timer mine, a trigger mine and the trigger that sets it off.
bool fillReachZone(World& world) {
    Actor* scout = placeTutorialMember(world, 0, "scout");
    if (scout == nullptr || placeTutorialMember(world, 1, "runner") == nullptr) return false;
    for (const char* path :
         {startertemplates::kTimerMine, startertemplates::kTriggerMine, startertemplates::kTrapTrigger})
        if (!packItem(scout, skirmishgen::fromTemplate<Entity>(path))) return false;
    Zone goal;
    goal.name = kGoalZone;
    goal.x0 = 22.0f;
    goal.x1 = 28.0f;
    goal.z0 = 22.0f;
    goal.z1 = 28.0f;
    goal.y0 = 0.0f;
    goal.y1 = 64.0f;
    goal.red = 0.0f;
    goal.green = 1.0f;
    goal.blue = 0.0f;
    world.zones.push_back(goal);
    for (const float x : {goal.x0, goal.x1})
        for (const float z : {goal.z0, goal.z1})
            if (!plantFlag(x, z)) return false;
    addEndTrigger(world, "zone reached",
                  squadAlive(kSquadPlayer, kGoalZone, QualifiedNumber{QualifiedNumber::MoreThan, 0, 0}),
                  kTutorialFiles[0].objective, "Win Screen");
    return true;
}

/// Open the locked door with its key: a wall across the field, its door
/// locked, the key in the squad leader's pack.
bool fillLockedDoor(World& world) {
    // Wall tiles 16 map units long along z = 64, leaving the door's 8 at x = 48.
    constexpr std::int32_t kWallZ = 64;
    constexpr std::int32_t kDoorX = 48;
    for (const std::int32_t x : {0, 16, 32, kDoorX + 8, 72, 88, 104, kTutorialMapSize - 16}) {
        if (!skirmishgen::placeTile(world, skirmishart::kWallXTile, x, kWallZ)) return false;
    }
    Door* door = skirmishgen::placeDoor(
        "store room door", Vector3(static_cast<float>(kDoorX) * 0.25f, kTutorialGround, kWallZ * 0.25f));
    if (door == nullptr) return false;
    door->lockable = true;
    door->setLocked(true);
    // Only the key opens it: no lock to pick.
    door->chanceToUnlock = 0;
    door->setTagName(String(kDoorTag));
    Actor* leader = placeTutorialMember(world, 0, "key holder");
    if (leader == nullptr || !packItem(leader, skirmishgen::fromTemplate<Keys>(startertemplates::kStoreKey)))
        return false;
    auto* open = new ConditionObjectScriptState();
    open->unit = kDoorTag;
    open->scriptState = true;
    addEndTrigger(world, "door opened", open, kTutorialFiles[1].objective, "Win Screen");
    return true;
}

/// Win a short fight: two riflemen against one badly wounded raider with a
/// pistol, north across the field: a few hits end it.
bool fillShortFight(World& world) {
    for (std::int32_t n = 0; n < 2; ++n) {
        Actor* member = placeTutorialMember(world, n, n == 0 ? "rifleman" : "gunner");
        if (member == nullptr || !armWith(*member, startertemplates::kRifle, startertemplates::kRifleRounds, 40))
            return false;
    }
    auto* raider = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (raider == nullptr) return false;
    raider->displayName = "raider";
    raider->playerIndex = kFoePlayer;
    raider->status.hitPoints = std::max(1, raider->status.hitPoints / 4);
    skirmishgen::standAt(*raider, Vector3(10.0f, kTutorialGround, 20.0f));
    if (!armWith(*raider, startertemplates::kPistol, startertemplates::kPistolRounds, 8)) return false;
    world.players[kFoePlayer].name = "Raider";
    world.players[kFoePlayer].addMember(raider->getHandle());
    world.players[kFoePlayer].setComputer();
    world.defaultRelations[kSquadPlayer * 9 + kFoePlayer] = -10;
    world.defaultRelations[kFoePlayer * 9 + kSquadPlayer] = -10;
    world.resetRelations();
    addEndTrigger(world, "raider down",
                  squadAlive(kFoePlayer, "Anywhere", QualifiedNumber{QualifiedNumber::LessThan, 1, 1}),
                  kTutorialFiles[2].objective, "Win Screen");
    addEndTrigger(world, "squad down",
                  squadAlive(kSquadPlayer, "Anywhere", QualifiedNumber{QualifiedNumber::LessThan, 1, 1}), nullptr,
                  "Fail Screen");
    return true;
}

/// Use a medical kit: the patient starts at half its hit points with a kit
/// in its pack; the goal is met once it has gained more than five points,
/// less than the least a kit heals and more than anything else in the field gives.
bool fillMedicalKit(World& world) {
    Actor* patient = placeTutorialMember(world, 0, "patient");
    if (patient == nullptr || !packItem(patient, skirmishgen::fromTemplate<Consumable>(startertemplates::kMedicalKit)))
        return false;
    patient->setTagName(String(kPatientTag));
    const std::int32_t most = patient->sheet.current.derived[Derived::MaxHitPoints];
    if (most <= 0) return false;
    patient->status.hitPoints = most / 2;
    // The hit points as a percentage of the most, as the check counts them.
    const auto percent = [most](std::int32_t points) { return points * 100 / most; };
    auto* healed = new ConditionQuantityCheckUnit();
    healed->unit = kPatientTag;
    healed->check.type = QuantityType{"Attribute", "hitPoints"};
    const auto above = static_cast<std::int16_t>(percent(most / 2 + 5));
    healed->check.number = QualifiedNumber{QualifiedNumber::MoreThan, above, above};
    addEndTrigger(world, "patched up", healed, kTutorialFiles[3].objective, "Win Screen");
    return true;
}

}  // namespace

const char* missionPath(std::int32_t index) {
    return index >= 0 && index < kTutorialCount ? kTutorialFiles[index].mission : "";
}

const char* speechPath(std::int32_t index) {
    return index >= 0 && index < kTutorialCount ? kTutorialFiles[index].speech : "";
}

const char* objectiveKey(std::int32_t index) {
    return index >= 0 && index < kTutorialCount ? kTutorialFiles[index].objective : "";
}

/// Each table ends in the sentinel every table of the locale folder carries.
/// The hint's pop-up is titled with the tutorial's name.
std::string speechText(std::int32_t index) {
    static constexpr const char* kTexts[kTutorialCount][3] = {
        {"The first tutorial's texts, added to the generic mission texts.",
         "Lead the squad into the square the four flags mark across the field",
         "Click the ground to walk there; drag a band to select several. Walk into the square the four flags mark."},
        {"The locked door tutorial's texts.", "Open the store room door with the key you carry",
         "A locked door opens for whoever holds its key: use the door twice."},
        {"The short fight tutorial's texts.", "Drive off the raider to the north",
         "Select your riflemen and click the raider to fire."},
        {"The medical kit tutorial's texts.", "Patch up the wounded squad member with the medical kit",
         "Use the medical kit from the pack on the wounded."},
    };
    if (index < 0 || index >= kTutorialCount) return std::string();
    const TutorialFiles& files = kTutorialFiles[index];
    const auto line = [](const std::string& key, const char* text) { return key + " = \"" + text + "\"\n"; };
    return std::string("// ") + kTexts[index][0] + "\n" + line(files.objective, kTexts[index][1]) +
           line(files.hint, kTexts[index][2]) + line(std::string("title_") + files.hint, files.name) +
           "sentinel = \"!\"\n";
}

bool fillWorld(World& world, std::int32_t index) {
    if (index < 0 || index >= kTutorialCount) return false;
    const CurrentWorld current(&world);
    world.reset();
    world.getRandom().seed = static_cast<std::uint32_t>(index + 1);
    world.map.createGrid(Box3(0, 0, 0, kTutorialMapSize, 256, kTutorialMapSize));
    world.map.setPlayArea(Box3(0, 0, 0, kTutorialMapSize, 256, kTutorialMapSize));
    if (!skirmishgen::layGround(world, kTutorialMapSize)) return false;
    if (!setUpTutorial(world, index, index == 2 ? 2 : 1)) return false;
    world.resetRelations();
    addObjectiveTrigger(world, index);
    bool filled = false;
    switch (index) {
        case 0:
            filled = fillReachZone(world);
            break;
        case 1:
            filled = fillLockedDoor(world);
            break;
        case 2:
            filled = fillShortFight(world);
            break;
        default:
            filled = fillMedicalKit(world);
            break;
    }
    return filled;
}

std::string missionBytes(World& world, std::int32_t index) {
    const CurrentWorld current(&world);
    if (!fillWorld(world, index)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace tutorialgen
