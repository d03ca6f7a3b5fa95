/*
 * Runs a door through the states Closed, Opening, Opened and Closing, with Death for one blown
 * apart. A character's use, setActive, the sensor and the auto-close timer end in openNow or
 * closeNow, which start a move; onSequenceFinished then brings the door to rest. The state name,
 * open, passable and bit 0 of flags describe one condition between them, so onOpened and onClosed
 * change the last three together. Whoever wants to close the door must ask canCloseDoor before
 * calling closeNow, which does not look at the doorway itself.
 */
#include "game/entity/usable/Door.h"

#include <algorithm>
#include <cmath>

#include "engine/map/MapSearch.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/usable/UsableInternal.h"
#include "game/world/MissionTally.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

using usableinternal::kSoundFolder;
using usableinternal::kSoundPreset;

using usableinternal::worldSeconds;

bool isMovingState(const String& state) { return state == "Opening" || state == "Closing"; }

// An empty or unknown name fails here, and start then works the state out from open instead of
// resuming it.
bool isKnownState(const String& state) {
    return state == "Closed" || state == "Opening" || state == "Opened" || state == "Closing" || state == "Death";
}

}  // namespace

Entity* Door::ClassTypeDoor::create(bool registered) { return registered ? createRegistered() : createUnregistered(); }
String Door::ClassTypeDoor::getClassName() { return String("Door"); }
std::int32_t Door::ClassTypeDoor::getClassFlags() { return kPlaceable; }

Door::ClassTypeDoor& Door::classType() {
    static ClassTypeDoor type;
    return type;
}

Door* Door::createUnregistered() { return createOfClass<Door>(classType(), false); }
Door* Door::createRegistered() { return createOfClass<Door>(classType(), true); }

const char* const Door::kPowerDoorSounds = "powerDoor";

// The first entry is the default that initDefaults stores, so its place matters. Each entry is the
// stem of a file name: doorWood gives doorWoodOpen.wav and doorWoodClose.wav.
const std::vector<String>& Door::soundSets() {
    static const std::vector<String> sets = {
        "doorMetal", "doorWood",       "doorHeavyMetal", "doorSliding",    "doorBlastShield", "doorGarage",
        "doorGate",  "doorChainLink",  "doorBunker",     "doorVault",      "doorHatch",       "doorTrap",
        "doorLaser", "doorForceField", "doorElevator",   "doorPortcullis", "doorRusty",       "doorScreen",
        "doorStone", "doorHydraulic",  "doorCell"};
    return sets;
}

Door::Door() { className = String("Door"); }

void Door::initDefaults() {
    Usable::initDefaults();
    open = false;
    openOutwards = false;
    locked = false;
    lockable = false;
    chanceToUnlock = 0;
    autoClose = false;
    timeOpen = 10;
    canBreak = false;
    soundType = soundSets().front();
    sensorOpen = false;
    sensorRange = 3.0f;
    trapDoor = false;
    laserDoor = false;
    stateName = String();
    passable = false;
    sensorNextCheck = 1.0f;
    resumeState = false;
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    nextEngineThink = 1.0f;
}

// ---- States ---------------------------------------------------------------------------

void Door::start() {
    Usable::start();
    if (resumeState && isKnownState(stateName)) {
        // A saved game brought the door back as it stood, part way through a
        // move or not, with its sequence and frame: it goes on from there.
        // Setting the state again would restart the move and count it twice.
        resumeState = false;
        // Only the passage bit is worked out again. A wreck has to be named separately because
        // takeDamage leaves passable false for it.
        const bool through = passable || stateName == "Death";
        flags = static_cast<std::uint16_t>(through ? (flags | 1) : (flags & ~1));
        return;
    }
    resumeState = false;
    // A trap door that begins open drops what stands on it right here, through onOpened. The
    // setState call below makes no noise, since playSoundEvent has nothing for the two resting
    // states.
    if (open) {
        stateName = String("Opened");
        onOpened();
    } else {
        stateName = String("Closed");
        onClosed();
    }
    setState(stateName);
}

// A name outside the five leaves the door as it is.
void Door::setState(const String& state) {
    if (state == "Death") {
        stateName = state;
        setSequence(state);
        return;
    }
    if (!(state == "Opened" || state == "Opening" || state == "Closed" || state == "Closing")) return;
    // Compares with the old name, so it must run before the assignment. Asking for Opening again
    // during the move is not counted, but reopening a door that was closing is.
    if (state == "Opening" && !(stateName == state)) tallyMissionEvent(MissionEvent::DoorOpened);
    stateName = state;
    // playSoundEvent picks the sound from stateName, so the new name has to be stored first.
    playSoundEvent(kStateSound);
    // An opening door shows OpeningOut or OpeningIn; Closed has one sequence for both directions.
    const String suffix = state == "Closed" ? String() : String(openOutwards ? "Out" : "In");
    // Without the sequence nothing would ever end the move: it ends at once.
    if (!setSequence(state + suffix) && isMovingState(state) && stateName == state) onSequenceFinished();
}

void Door::onSequenceFinished() {
    if (stateName == "Opening") {
        onOpened();
        setState(String("Opened"));
        if (autoClose && theWorld != nullptr) {
            // The clock counts milliseconds and timeOpen seconds: at clock 5000 with timeOpen 10
            // the door is due at 15000. The time runs from the end of the opening move, not from
            // its start.
            const std::int64_t due = theWorld->gameClock + static_cast<std::int64_t>(timeOpen) * 1000;
            // 0 would mean no timer.
            nextGameThink = due == 0 ? 1 : due;
        }
    } else if (stateName == "Closing") {
        onClosed();
        setState(String("Closed"));
    }
}

// A usual opening runs this twice, from openNow as the move starts and from onSequenceFinished as
// it ends, so it must bear repeating. For a trap door the second run catches whoever stepped on it
// in between.
void Door::onOpened() {
    flags = static_cast<std::uint16_t>(flags | 1);
    passable = true;
    open = true;
    if (trapDoor) dropWhatStandsOnTop();
}

bool Door::onClosed() {
    flags = static_cast<std::uint16_t>(flags & ~1);
    open = false;
    passable = false;
    return false;
}

// The way is free as soon as the move begins, not when the sequence ends.
void Door::openNow() {
    setState(String("Opening"));
    onOpened();
}

// Passage is shut from the start of the move, while the door is still seen closing.
void Door::closeNow() {
    setState(String("Closing"));
    onClosed();
}

// A move can be turned round: on reopens a closing door, off closes an opening one. Asking for
// what the door already does changes nothing, so the sensor can repeat its request at each check.
// The lock is not tested here; updateSensor does that before calling.
void Door::setActive(bool on) {
    if (on) {
        if ((stateName == "Closed" || stateName == "Closing") && canOpenDoor(EntityHandle())) openNow();
    } else if ((stateName == "Opened" || stateName == "Opening") && canCloseDoor(EntityHandle())) {
        closeNow();
    }
}

void Door::setLocked(bool on) {
    // Scripts lock only doors the level made lockable; unlocking always works.
    locked = on && lockable;
}

void Door::onTimer() {
    // Cleared whatever happens: a door blocked when its time came stays open.
    nextGameThink = 0;
    // The door may have been closed since the timer was set; open is then false and nothing
    // happens. With no user given, anything found in the doorway blocks the closing, except for a
    // laser door.
    if (autoClose && open && canCloseDoor(EntityHandle())) closeNow();
}

void Door::think() {
    advanceAnimation();
    if (!sensorOpen) return;
    if (static_cast<float>(nextEngineThink) == 0.0f) nextEngineThink = worldSeconds() + 0.5f;
    updateSensor();
}

void Door::updateSensor() {
    if (theWorld == nullptr) return;
    const float now = worldSeconds();
    if (sensorNextCheck > now) return;
    // The sensor leaves a locked door as it stands, open or closed, and looks again after 2.5
    // seconds.
    if (locked) {
        sensorNextCheck = now + 2.5f;
        return;
    }
    sensorNextCheck = now + 0.5f;
    const NearbyEntityQuery query(ownHandle, worldPosition(), sensorRange, 1, 4);
    const float rangeSquared = sensorRange * sensorRange;
    Entity* unit = liveEntity(query.nearest);
    if (unit == nullptr) {
        // Nobody at all: as far away as can be.
        setActive(false);
        sensorNextCheck = now + 5.0f;
        return;
    }
    const auto span = [](const Entity& e) {
        return static_cast<float>(e.farCorner.x - e.position.x) + static_cast<float>(e.farCorner.z - e.position.z);
    };
    // Takes a share of both footprints off the distance between the positions, so large objects
    // count as nearer. With spans 16 and 8 and a distance of 4, the gap is 4 - 24 * 0.0625 = 2.5,
    // inside the default range of 3. The floor keeps overlapping objects from giving a negative
    // gap, whose square would look far away.
    float gap = (unit->worldPosition() - worldPosition()).length() - (span(*this) + span(*unit)) * 0.25f * 0.25f;
    if (gap < 0.001f) gap = 0.001f;
    const float gapSquared = gap * gap;
    if (gapSquared >= rangeSquared) {
        setActive(false);
        // The farther the nearest unit, the longer the wait, from 0.5 up to 5 seconds. With range
        // 3 a gap of 15 gives 225 / 90 = 2.5, so 1.25 seconds; a gap of 30 or more reaches the
        // limit.
        sensorNextCheck = now + 0.5f * std::clamp(gapSquared / (10.0f * rangeSquared), 1.0f, 10.0f);
    } else {
        setActive(true);
    }
}

// ---- The doorway ------------------------------------------------------------------------

std::vector<EntityHandle> Door::entitiesIn(const Box3& box, bool& tilesFound) {
    // Handles are returned rather than pointers, so callers look each one up again and skip an
    // entity that has gone during their loop.
    std::vector<EntityHandle> found;
    tilesFound = false;
    if (theWorld == nullptr) return found;
    ListCollision search;
    search.setBox(box.ordered());
    // Already tested by this search: the door never meets itself.
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    for (MapObjectCore* object : search.results) {
        Entity* entity = entityOfMapObject(object);
        // A result with no entity behind it is part of the map itself; callers learn only that
        // there was one.
        if (entity == nullptr) {
            tilesFound = true;
            continue;
        }
        if (entity != this) found.push_back(entity->getHandle());
    }
    return found;
}

// Opening is never blocked; only closing looks at the doorway.
bool Door::canOpenDoor(EntityHandle) { return true; }

// Not a mere question for a laser door: the call kills the living actors in the doorway and then
// allows the closing. Call it only when the door is about to close.
bool Door::canCloseDoor(EntityHandle user) {
    const Box3 doorway(position.x, position.y, position.z, farCorner.x, farCorner.y, farCorner.z);
    bool tiles = false;
    if (laserDoor) {
        for (EntityHandle handle : entitiesIn(doorway, tiles)) {
            Entity* entity = liveEntity(handle);
            if (entity != nullptr && entity->isActor() && entity->isAlive()) entity->kill(String("Cutinhalf"));
        }
        return true;
    }
    Entity* closer = liveEntity(user);
    // A closer with a brain is let through before the doorway is searched, so nothing standing
    // there stops it.
    if (closer != nullptr && closer->hasBrain()) return true;
    const std::vector<EntityHandle> found = entitiesIn(doorway, tiles);
    if (tiles) return false;
    // The one closing the door may stand in it, but only alone. The index test keeps an empty
    // handle from counting as that user.
    return found.empty() || (found.size() == 1 && found.front() == user && user.index != 0);
}

void Door::dropWhatStandsOnTop() {
    // A layer one unit high just above the door's top face. Tiles found in it are ignored.
    const Box3 slab(position.x, farCorner.y, position.z, farCorner.x, farCorner.y + 1, farCorner.z);
    bool tiles = false;
    for (EntityHandle handle : entitiesIn(slab, tiles)) {
        Entity* entity = liveEntity(handle);
        if (entity == nullptr) continue;
        if (entity->isActor() && theWorld != nullptr) {
            const bool back = theWorld->getRandom().unit() > 0.5f;
            if (auto* actor = dynamic_cast<Actor*>(entity)) {
                actor->setAction(String(back ? "Fallback" : "Fallforward"));
                actor->knockOut(true, false);
            }
        }
        // A physics object that could not be made leaves this one standing.
        createFallCarrier(handle);
    }
}

// The object is looked up before anything is created, so a dead handle leaves no carrier without a
// load. An empty handle reports failure.
EntityHandle createFallCarrier(EntityHandle object) {
    const std::int32_t index = findEntityClassIndex(String("Physics"));
    Entity::ClassType* type = entityClassAt(index);
    if (type == nullptr || liveEntity(object) == nullptr) return EntityHandle();
    Entity* physics = type->create(true);
    if (physics == nullptr) return EntityHandle();
    physics->setFlags(true, true, false, true, true, true);
    physics->setMotion(Vector3(), Vector3(), 0.0f, Vector3());
    physics->setAttached(object);
    return physics->getHandle();
}

// ---- Use, lock picking, damage -----------------------------------------------------------

ActionResult Door::getDefaultAction(EntityHandle user, std::int32_t option) {
    ActionResult result = freshResult();
    Entity* character = liveEntity(user);
    if (character == nullptr || !character->isActor()) {
        result.code = kNotACharacter;
        return result;
    }
    Entity* second = liveEntity(secondOf(option));
    // A switch works from any distance, needs no key, and is the only way to use a laser door.
    const bool fromSwitch = second != nullptr && second->isSwitch();
    if (laserDoor && !fromSwitch) return result;
    if (!fromSwitch) {
        auto* actor = dynamic_cast<Actor*>(character);
        if (actor == nullptr || !actor->isWithinReach(ownHandle)) {
            result.reason = String("badReachRange");
            result.code = kRefused;
            return result;
        }
    }
    const auto refuseLocked = [this, &result] {
        playSoundEvent(kLockRattle);
        result.reason = String("isLocked");
        result.code = kRefused;
        return result;
    };
    const bool closed = stateName == "Closed";
    // Needs a tag: a locked door without one falls through to the refusal below, even for a
    // switch. A successful key use ends here, so the same use cannot lock the door again in the
    // next block.
    if (!tagName.empty() && locked && closed) {
        if (!fromSwitch && !character->possessesItemNamed(tagName)) return refuseLocked();
        locked = false;
        result.reason = String("nowUnlocked");
        playSoundEvent(kLockUnlocked);
        // From a switch unlocking and opening are one use.
        if (!fromSwitch) return result;
    }
    if (!tagName.empty() && !locked && closed && second != nullptr && second->isKey() &&
        second->getTagName() == tagName) {
        locked = true;
        // Without this a later setLocked(true) would have no effect on a door that a key has
        // locked.
        lockable = true;
        playSoundEvent(kLockRattle);
        result.reason = String("nowLocked");
        return result;
    }
    if (open && stateName == "Opened") {
        // A door locked while open cannot be closed by a use either.
        if (locked) return refuseLocked();
        if (!canCloseDoor(user)) {
            result.reason = String("doorBlocked");
            result.code = kRefused;
            return result;
        }
        closeNow();
        return result;
    }
    if (locked) return refuseLocked();
    // A door in mid-move ignores the use and reports no refusal.
    if (open || !closed) return result;
    if (!canOpenDoor(user)) {
        result.reason = String("doorBlocked");
        result.code = kRefused;
        return result;
    }
    openNow();
    return result;
}

ActionResult Door::applySkill(EntityHandle user, const String& skill, std::int32_t) {
    ActionResult result = freshResult();
    const bool picking = skill == "lockpick";
    // A difficulty of 0 means this lock cannot be picked at all, so pickLock is not asked.
    if (!picking || chanceToUnlock == 0) {
        if (picking) playSoundEvent(kLockRattle);
        result.code = kNothingToDo;
        return result;
    }
    const PickOutcome outcome = pickLock(user, lockable, locked, chanceToUnlock);
    if ((outcome.result.code & kRefused) != 0) {
        playSoundEvent(kLockRattle);
    } else if (outcome.picked) {
        playSoundEvent(kLockPicked);
        // Picking works both ways: success opens a locked lock and locks an open one.
        if (locked) {
            locked = false;
        } else {
            locked = true;
            // The margin becomes the new difficulty, at least 10: a margin of 25 stays 25, one of
            // 3 becomes 10. The floor also keeps it from reaching 0, which would rule out picking.
            chanceToUnlock = std::max(outcome.margin, 10);
        }
    }
    return outcome.result;
}

void Door::takeDamage(const CombatMessage& hit) {
    if (!canBreak) return;
    Entity* source = liveEntity(hit.weapon);
    if (source == nullptr || !(source->getDamageBaseType() == "explode")) return;
    // From Death neither setActive nor onSequenceFinished leads back to another state.
    setState(String("Death"));
    // Must come before the flag is set, because onClosed clears that same bit.
    onClosed();
    // The wreck lets everything through.
    flags = static_cast<std::uint16_t>(flags | 1);
}

// ---- Sounds -------------------------------------------------------------------------------

void Door::playDoorSound(std::int32_t key, const String& name) {
    actorSoundOutput().play3D(key, String(kSoundFolder) + name + ".wav", worldPosition(), false, kSoundPreset);
}

void Door::playSoundEvent(std::int32_t event) {
    // Doors with this sound set use the electronic lock sounds, and a picked lock makes no sound
    // on them.
    const bool power = soundType == kPowerDoorSounds;
    switch (event) {
        case kStateSound:
            if (stateName == "Opening") {
                playDoorSound(entityVoiceKey(ownHandle), soundType + "Open");
            } else if (stateName == "Closing") {
                playDoorSound(entityVoiceKey(ownHandle), soundType + "Close");
            } else if (stateName == "Death") {
                playDoorSound(entityVoiceKey(ownHandle), soundType + "Destroy");
            }
            break;
        case kLockRattle:
            playDoorSound(0, String(power ? "electronicLockRattle" : "lockRattle"));
            break;
        case kLockUnlocked:
            playDoorSound(0, String(power ? "electronicLockUnlocked" : "lockUnlocked"));
            break;
        case kLockPicked:
            if (!power) playDoorSound(0, String("lockPick"));
            break;
        case kElectronicPick:
            playDoorSound(0, String(power ? "electronicLockPick" : "lockElectronicPick"));
            break;
        default:
            break;
    }
}
