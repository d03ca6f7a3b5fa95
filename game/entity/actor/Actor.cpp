#include "game/entity/actor/Actor.h"

#include <algorithm>
#include <cstdint>

#include "common/Options.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "game/core/Appearance.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/usable/Inventory.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

constexpr const char* kActorSource = "game/entity/actor";
/// Steps of a death sequence played through at start before it counts as ended.
constexpr std::int32_t kMaxDeathSteps = 4096;

/// The shared constant with the text's characters, so later tests on it
/// answer at once; other texts stay as they are.
String sharedWord(const String& text) {
    using namespace actornames;
    for (const String* word : {&kStand, &kCrouch, &kProne, &kDeath, &kWalk, &kRun, &kClimb, &kBurrowed, &kFallenforward,
                               &kFallenback, &kFidget, &kBreathe, &kArmed, &kUnarmed}) {
        if (text == *word) return *word;
    }
    return text;
}

}  // namespace

Entity* Actor::ClassTypeActor::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Actor::ClassTypeActor::getClassName() { return String("Actor"); }
std::int32_t Actor::ClassTypeActor::getClassFlags() { return kPlaceable; }

Actor::ClassTypeActor& Actor::classType() {
    static ClassTypeActor type;
    return type;
}

Actor::Actor() { className = String("Actor"); }

Actor::~Actor() = default;

// Readers of streams set the defaults themselves; a bare actor has none.
Actor* Actor::createUnregistered() { return new Actor(); }

Actor* Actor::createRegistered() {
    Actor* actor = createOfClass<Actor>(classType(), true);
    if (actor != nullptr) actor->createChildren();
    return actor;
}

std::uint8_t& Actor::characterLoading() {
    static std::uint8_t flag = 0;
    return flag;
}

void Actor::initDefaults() {
    using namespace actornames;
    Entity::initDefaults();
    squadPosition = 0;
    drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
    farCorner = position + Integer3(2, 8, 2);
    if (!footprint.isZero()) updateMapCells();
    level = 0;
    mapFlags = static_cast<std::uint8_t>(mapFlags | 0x02);
    situationFlags = 0;
    enableScriptEvents = 0;
    itemType = kQEL;
    wantedStance = selectedStance = 0;
    missionsCompleted = 0;
    rosterIndex = -1;
    posture = kStand;
    startPosture = kStand;
    currentAction = String();
    deathType = String();
    deactivated = makeDead = corpseSettled = startBurrowed = removeOnExit = alwaysFriend = 0;
    knockDownChance = 0.1f;
    gambleHate = 0;
    xpReward = 0;
    reputation = 0;
    rank = String(Tables::rankNames[0]);
    injured.fill(0);
    unconscious = 0;
    unconsciousTime = 0.0f;
    stunned = 0;
    stunEndTime = 0;
    immuneFriendly = havingTurn = overwatch = 0;
    interactionTarget = EntityHandle();
    nextPoisonThink = nextOverdoseThink = 0;
    pendingSkillCost = 0.0f;
    killCounts.assign(GameData::kRaceCount, 0);
    activeHand = 0;
    equipmentOverrideSet.fill(false);
    punchIndex = kickIndex = -1;
    pendingPickUpTarget = pendingPickUpItem = EntityHandle();
    pendingPickUpAmount = -1;
    blockedTicks = 0;
    blocker = EntityHandle();
    running = 1;
    pathPlanner.reset();
    reservedActionPoints = 0;
    wayPointPosition = Integer3();
    lastRunTime = -10;
    headedToNode = -1;
    attackDirection = Vector3();
    trapFound = EntityHandle();
    nextGlowTime = 0;
    respawnTime = -1;
    perkEffectApplied.fill(0);
    turretArmed = 0;
    generalRole = recruitMasterRole = quarterMasterRole = barterRole = barterInScrip = gambleRole = isTippable = 0;
    respawnCopy = nullptr;
    stateSoundPending = 0;
    lastSoundName = String();
    ricochetSounds = ricochetDelay = 0;
    clickSpeech = randomSpeech = kNone;
    characterDelta = CharacterData();
    sheet = CharacterSheet();
}

void Actor::createChildren() {
    BaseAI* brain = BaseAI::createRegistered();
    attached = brain != nullptr ? brain->getHandle() : EntityHandle();
    if (Entity* entity = liveEntity(attached)) entity->setAttached(ownHandle);
    Inventory* holder = Inventory::createRegistered();
    inventory = holder != nullptr ? holder->getHandle() : EntityHandle();
    if (theWorld != nullptr) {
        const float r = static_cast<float>(theWorld->getRandom().next()) * 0.000030518f;
        nextEngineThink = theWorld->nextTickTime + 1.0f + r;
    }
    standHeight = farCorner.y - position.y;
}

void Actor::start() {
    using namespace actornames;
    const bool multiplayer = theWorld != nullptr && theWorld->multiplayer != 0;
    const bool restored = isBeingRestored();
    if (theWorld != nullptr && !multiplayer) CampaignServices::get().assignCampaignId(getHandle());
    Entity::start();
    // The cache of situational states follows the stored base record, so a
    // loaded actor clears a state it saved as soon as the situation ends.
    situationFlags = 0;
    for (int i = 0; i < 5; ++i) {
        if (sheet.base.optionalTraits.flags[static_cast<std::size_t>(OTraits::AdrenalineState + i)] != 0) {
            situationFlags |= 1 << i;
        }
    }
    sheet.changeRace(itemType, false);
    for (EntityHandle link : effectLinks) {
        if (Entity* effect = liveEntity(link)) effect->setAttached(ownHandle);
    }
    if (characterLoading() != 0) status.hitPoints = sheet.current.derived[Derived::MaxHitPoints];
    if (!restored) posture = sharedWord(startPosture);
    if (restored) {
        // The saved stances hold: a stance ordered and not yet reached is still to come.
    } else if (posture == kStand) {
        wantedStance = selectedStance = 0;
    } else if (posture == kCrouch) {
        wantedStance = selectedStance = 1;
    } else if (posture == kProne) {
        wantedStance = selectedStance = 2;
    }
    // In the level editor a character stays as placed: opening and saving a
    // mission must not turn its level into experience, arm it or change its sprite.
    const bool inEditor = theWorld != nullptr && theWorld->editorOpen != 0 && !multiplayer;
    if (inEditor) return;
    // The body follows sex, race and armour, and its box the start posture;
    // a character whose body is not drawn for its race keeps the sprite it
    // was placed with, quietly (the map warns of a sprite it is asked for and lacks).
    if ((multiplayer || !restored) && theWorld != nullptr) {
        const String body = bodySpritePath();
        if (fileManager().exists(body) && theWorld->map.getSpriteId(body) != 0) setSprite(String());
    }
    if (isAlive()) {
        canClimb = appearanceSupportsPosture(itemType, kClimb) ? 1 : 0;
        canCrouch = appearanceSupportsPosture(itemType, kCrouch) ? 1 : 0;
    } else if (!restored) {
        // A saved game keeps how far below zero the blow went: the checksum and later damage see it.
        status.hitPoints = 0;
    }
    if (restored && !multiplayer) return;
    if (!isAlive()) {
        posture = kStand;
        if (Options::instance().violenceLocked && !multiplayer) deathType = String();
        setAction(kDeath, deathType);
        // The death sequence is played through at once: the corpse lies flat.
        sequenceDone = 0;
        // A sequence that loops never ends by itself.
        for (std::int32_t step = 0; sequenceDone == 0 && step < kMaxDeathSteps; ++step) {
            advanceAnimation();
            if (Entity* brain = liveEntity(attached)) brain->advanceAnimation();
        }
        sequenceDone = 1;
        const Integer3 extent = farCorner - position;
        drawingOffset = Vector3(-0.125f * static_cast<float>(extent.x), 0.0f, -0.125f * static_cast<float>(extent.z));
        farCorner.y = position.y + 1;
        if (!footprint.isZero()) updateMapCells();
        flags = static_cast<std::uint16_t>(flags | 1u);
    } else if (!isHoldingStill() && unconscious == 0) {
        if (startBurrowed != 0) {
            startBurrowed = 0;
            setAction(kBurrowed);
        } else {
            setAction(currentAction);
        }
    } else {
        setAction(kFallenforward);
    }
    for (std::int32_t i = 0; i < kSlotCount && !restored; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (equipmentOverrideSet[slot]) {
            if (Entity* replaced = liveEntity(equipment[slot])) replaced->remove();
            equipment.edit()[slot] = equipmentOverride[slot];
        }
        if (Entity* item = liveEntity(equipment[slot]); item != nullptr && !item->isCollectable()) {
            print("invalid slot item");
            item->remove();
        }
    }
    if (isAlive()) {
        // The "Level" a character was placed with becomes experience.
        applyStartLevel();
        createNaturalWeapons();
    }
}

void Actor::releaseChildren() {
    if (auto* holder = dynamic_cast<Inventory*>(liveEntity(inventory))) holder->clearInventory();
    removeEquipmentOverrides();
}

void Actor::refreshDerivedState() {
    sheet.resetForCreation(itemType);
    sheet.modifiers = Attributes();
}

void Actor::remove() {
    stopMoving(false);
    respawnCopy = nullptr;
    if (auto* ride = dynamic_cast<Vehicle*>(liveEntity(vehicle))) {
        if (ride->isDriver(ownHandle)) {
            // The vehicle is not left without a driver while someone is aboard.
            ride->removeDriver();
            const EntityHandle next = ride->removeOccupant();
            if (liveEntity(next) != nullptr) ride->setDriver(next);
        } else if (ride->isGunner(ownHandle)) {
            ride->removeGunner();
        }
    }
    // An offer table left open goes with its character, so nothing outlives both.
    setBarterInventoryHandle(EntityHandle());
    Entity::remove();
}

void Actor::setRespawnCopy(Ref<File> copy) { respawnCopy = std::move(copy); }

void Actor::respawn() {
    if (!respawnCopy || theWorld == nullptr) return;
    World& world = *theWorld;
    // Held here: the reader may run code that drops the actor's own reference.
    Ref<File> copy = respawnCopy;
    copy->seek(0);
    BIStream in(true, copy.get());
    in.seek(0);
    const EntityHandle fresh = readEntityFromStream(in, false);
    respawnTime = -1;
    Entity* read = liveEntity(fresh);
    auto* successor = dynamic_cast<Actor*>(read);
    if (successor == nullptr) {
        reportWarning(kActorSource, __LINE__,
                      "actor: the respawn copy of '%s' cannot be read as a character; no respawn", displayName.c_str());
        if (read != nullptr) read->remove();
        return;
    }
    const std::int32_t owner = playerIndex;
    if (owner < 0 || static_cast<std::size_t>(owner) >= world.players.size()) {
        // Without a player the copy would stay on the map as a stray second character.
        successor->remove();
        return;
    }
    Player& player = world.players[static_cast<std::size_t>(owner)];
    player.replaceMemberHandle(ownHandle, fresh);

    // The copy's brain names the new actor: unhooked first, or its removal would take the actor along.
    if (Entity* brain = liveEntity(successor->attached)) {
        brain->setAttached(EntityHandle());
        brain->remove();
    }
    SentryAI* sentry = SentryAI::createRegistered();
    successor->setAttached(sentry != nullptr ? sentry->getHandle() : EntityHandle());
    if (sentry != nullptr) sentry->setAttached(fresh);

    successor->setRespawnCopy(std::move(respawnCopy));
    respawnCopy = nullptr;

    EntityHandle spot;
    world.findSpawnPointNear(spot, owner, player.info.team, player.getSquadCentre());
    if (Entity* place = liveEntity(spot)) {
        if (place->isSpawnPoint()) {
            if (auto* point = dynamic_cast<SpawnPoint*>(place)) ++point->spawnCounter;
        }
        // The new actor holds the old one's place in the squad list by now.
        const std::int32_t position = player.indexOfMember(fresh);
        const String tag = successor->tagName;
        world.removeTagName(tag, fresh);
        world.assignToPlayer(fresh, place->worldPosition(), owner, position, tag);
    }

    MapManager& map = world.map;
    if (map.getRender() != nullptr) map.invalidateObject(this);
    map.removeObject(this);

    successor->refillActionPoints(true);
    successor->takeOverEquipment(ownHandle);

    if (sentry != nullptr) {
        Entity* oldBrain = world.lookup(attached);
        sentry->setSentryMode(oldBrain->getSentryMode());
        sentry->setSentryAccuracy(oldBrain->getSentryAccuracy());
    }
    removeDeferred();
}

void Actor::collectAttached(EntityHandleList& list) {
    Entity::collectAttached(list);
    const auto add = [&](EntityHandle handle) {
        if (liveEntity(handle) != nullptr && std::find(list.begin(), list.end(), handle) == list.end()) {
            list.push_back(handle);
        }
    };
    add(attached);
    add(inventory);
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        add(equipment[static_cast<std::size_t>(i)]);
        add(equipmentOverride[static_cast<std::size_t>(i)]);
    }
    add(sneakLink);
    add(punchWeapon);
    add(kickWeapon);
    for (EntityHandle link : effectLinks) add(link);
}

bool Actor::hasBrain() {
    Entity* brain = liveEntity(attached);
    return brain != nullptr && brain->isBaseAI();
}

bool Actor::isAlive() {
    if (status.hitPoints < 1 || makeDead != 0) return false;
    return !(posture == actornames::kDeath);
}

bool Actor::isHoldingStill() {
    auto* brain = dynamic_cast<BaseAI*>(liveEntity(attached));
    return brain != nullptr && brain->sleeping;
}

bool Actor::isBrainJar() {
    // Asked on every think: the text is searched again only for another path.
    if (spritePath.c_str() != brainJarPath_.c_str()) {
        brainJarPath_ = spritePath;
        brainJar_ = spritePath.findText("BrainJar") >= 0;
    }
    return brainJar_;
}

bool Actor::isTzd() { return spritePath.findText("TZD") >= 0; }

std::int32_t Actor::rollAgainst(std::int32_t a, std::int32_t b) {
    const std::int32_t r = theWorld != nullptr ? theWorld->getRandom().next() % 100 : 0;
    const std::int64_t margin = std::min<std::int64_t>(static_cast<std::int64_t>(a) - b, 95);
    // Far below any chance: the margin stays within int32.
    return static_cast<std::int32_t>(std::max<std::int64_t>(margin - r, INT32_MIN));
}

bool Actor::applyCharacterDelta(const CharacterDelta& delta, std::int32_t option) {
    // The replay only changes the copy's level-up allowances.
    CharacterDelta replay = delta;
    if (!replay.applyTo(this, sheet, option != 0)) return false;
    characterDelta = delta;
    return true;
}

void Actor::removeEquipmentOverrides() {
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        if (Entity* entity = liveEntity(equipmentOverride[i]); entity != nullptr) entity->remove();
        equipmentOverrideSet[i] = false;
    }
}
