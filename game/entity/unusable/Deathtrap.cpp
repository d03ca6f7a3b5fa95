/*
 * Hurts whatever stands inside the trap's box while a switch or script has it turned on. An
 * animated trap strikes when its sequence reports an event, while a plain one is invisible and
 * strikes directly from setActive and think. Repeats are timed against the World's game clock
 * through nextActivateTime. A strike may remove the trap itself, so the methods check its own
 * handle before going on. The field and binary forms both end in afterTransfers, which puts flags,
 * times and animation back in order.
 */
#include "game/entity/unusable/Deathtrap.h"

#include <cmath>
#include <vector>

#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/usable/Switch.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

const char* const kActivated = "Activated";
const char* const kDefault = "default";

// Built on first use and shared from then on; the order is the order of the choices offered.
const std::vector<String>& damageTypes() {
    static const std::vector<String> types = {"normal", "energy", "fire", "gas", "explode", "electrical"};
    return types;
}

}  // namespace

Entity* Deathtrap::ClassTypeDeathtrap::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Deathtrap::ClassTypeDeathtrap::getClassName() { return String("Deathtrap"); }
std::int32_t Deathtrap::ClassTypeDeathtrap::getClassFlags() { return kPlaceable; }

Deathtrap::ClassTypeDeathtrap& Deathtrap::classType() {
    static ClassTypeDeathtrap type;
    return type;
}

Deathtrap* Deathtrap::createUnregistered() { return createOfClass<Deathtrap>(classType(), false); }
Deathtrap* Deathtrap::createRegistered() { return createOfClass<Deathtrap>(classType(), true); }

Deathtrap::Deathtrap() { className = String("Deathtrap"); }

// These values are repeated as the defaults in describeFields, so the two places have to be
// changed together.
void Deathtrap::initDefaults() {
    Entity::initDefaults();
    // Searches pass through it from the start, as after every transfer.
    flags = static_cast<std::uint16_t>(flags | 1);
    repeatDamage = true;
    repeatInterval = 3.0f;
    damageType = String("normal");
    damage = 10;
    animated = false;
    scriptState = false;
    nextActivateTime = 0.0f;
    itemType = String("none");
    hiddenByStart_ = false;
}

// An animated trap stays visible once seen; a plain one is made invisible. hiddenByStart_ becomes
// true only when the bit was clear before, so a trap that was invisible by design is not made
// visible when the mission is written.
void Deathtrap::start() {
    Entity::start();
    if (animated) {
        mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    } else {
        hiddenByStart_ = (flags & TileFlag::kInvisible) == 0;
        flags = static_cast<std::uint16_t>(flags | TileFlag::kInvisible);
    }
}

// Runs in two passes: the search gathers handles first, and the damage is dealt afterwards.
// Dealing it inside the first loop would leave raw pointers in the results to entities an earlier
// hit had removed.
void Deathtrap::hurtVictims() {
    if (theWorld == nullptr) return;
    ListCollision search;
    // Ordered, so that corners given the wrong way round still form a proper box.
    search.setBox(Box3(position.x, position.y, position.z, farCorner.x, farCorner.y, farCorner.z).ordered());
    search.entitiesOnly = 1;
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    // A hit may remove entities: the victims are held by handle.
    std::vector<EntityHandle> victims;
    for (MapObjectCore* object : search.results) {
        Entity* entity = entityOfMapObject(object);
        if (entity != nullptr && entity != this) victims.push_back(entity->getHandle());
    }
    const EntityHandle self = ownHandle;
    for (EntityHandle handle : victims) {
        Entity* victim = liveEntity(handle);
        // A hit that removed the trap ends the round.
        if (liveEntity(self) != this) return;
        if (victim == nullptr) continue;
        CombatMessage hit;
        hit.target = handle;
        // The trap names itself as the weapon, and no attacker is filled in.
        hit.weapon = self;
        hit.origin = worldPosition();
        hit.aimPoint = victim->worldPosition();
        hit.damage = damage;
        victim->takeDamage(hit);
    }
}

// Any event of the sequence counts as the strike, so the animation decides the moment and how many
// strikes one run makes.
void Deathtrap::onSequenceEvent(const Integer3&) { hurtVictims(); }

// The brain extractor sound takes precedence over the chosen one, but only when the caller allows
// it: setActive does, the repeats in onSequenceFinished do not. A sound type of "none" is silent.
void Deathtrap::playActivationSound(bool brainExtractorSound) {
    String name;
    if (brainExtractorSound && spritePath.findText("BrainExtractor") >= 0) {
        name = String("sound/game/BrainExtractActivated.wav");
    } else if (!(itemType == "none")) {
        name = String("sound/game/") + itemType + ".wav";
    } else {
        return;
    }
    actorSoundOutput().play3D(entityVoiceKey(ownHandle), name, worldPosition(), false, 4);
}

// The interval is in seconds and the clock in thousandths: at 12000 with an interval of 3 the next
// strike is due after 15000.
void Deathtrap::scheduleNextActivation() {
    if (theWorld == nullptr) return;
    nextActivateTime =
        static_cast<float>(static_cast<double>(theWorld->gameClock) + static_cast<double>(repeatInterval) * 1000.0);
}

// Setting the state it already has does nothing, so repeated calls neither strike again nor move
// the next activation.
void Deathtrap::setActive(bool value) {
    if (value == scriptState) return;
    scriptState = value;
    // Switched off, a running animation finishes on its own.
    if (!value) return;
    const EntityHandle self = ownHandle;
    if (animated) {
        // No damage yet: the strike comes with the sequence's event.
        setSequence(String(kActivated));
    } else {
        hurtVictims();
        if (liveEntity(self) != this) return;
        // Starts the chain of thinks that a plain trap needs for its repeats; think() keeps it
        // going while the trap is on.
        if (theWorld != nullptr) nextEngineThink = theWorld->nextTickTime + kThinkInterval;
    }
    playActivationSound(true);
    if (repeatDamage) scheduleNextActivation();
}

// An animated trap advances its sequence even when switched off, so a run already begun can
// finish. A plain repeating trap that is off returns without asking for another think, and
// setActive starts it again.
void Deathtrap::think() {
    const EntityHandle self = ownHandle;
    if (animated) {
        advanceAnimation();
        if (liveEntity(self) != this) return;
    } else if (repeatDamage) {
        if (!scriptState) return;
        if (theWorld != nullptr) nextEngineThink = theWorld->nextTickTime + kThinkInterval;
    }
    if (!scriptState || !repeatDamage || theWorld == nullptr) return;
    // Strictly later than the due time: with 15000 due, a clock of 15000 still waits and 15001
    // strikes.
    if (!(static_cast<double>(theWorld->gameClock) > static_cast<double>(nextActivateTime))) return;
    // A resting animated trap starts its activation, and the damage follows from the sequence's
    // event. In all other cases the strike is made here at once.
    if (animated && sequenceName == kDefault) {
        setSequence(String(kActivated));
    } else {
        hurtVictims();
        if (liveEntity(self) != this) return;
    }
    scheduleNextActivation();
}

// While on and repeating, the activation starts over as soon as it ends, without waiting for the
// interval. Otherwise the trap goes back to rest, which is also how a switched-off trap comes to a
// stop.
void Deathtrap::onSequenceFinished() {
    if (!animated) return;
    if (repeatDamage && scriptState) {
        setSequence(String(kActivated));
        playActivationSound(false);
    } else {
        setSequence(String(kDefault));
    }
}

// ---- Fields and forms --------------------------------------------------------------

void Deathtrap::afterTransfers(bool reading) {
    flags = static_cast<std::uint16_t>(flags | 1);
    // Times that are no numbers would stop the repeats without a word.
    if (reading && !std::isfinite(repeatInterval)) repeatInterval = 3.0f;
    // A due time of 0 makes the trap strike as soon as the clock is past 0, after which a proper
    // time is set.
    if (reading && !std::isfinite(nextActivateTime)) nextActivateTime = 0.0f;
    // Writing must not restart the animation, and a saved game brings the
    // sequence back where it was.
    if (reading && !entityfiles::savedGameStreaming()) {
        setSequence(String(animated && scriptState ? kActivated : kDefault));
    }
}

// The choice lists are filled only for the Apply and Describe modes. The size arguments come from
// the full lists in every mode: six damage types give 60.
void Deathtrap::describeFields(EntityStream& s) {
    const bool lists = s.mode == EntityStream::Apply || s.mode == EntityStream::Describe;
    static const std::vector<String> none;
    const std::vector<String>& types = lists ? damageTypes() : none;
    const std::vector<String>& sounds = lists ? Switch::soundTypes() : none;
    const bool missionWrite = entityfiles::missionWrite(s);
    // The bit the start set is no part of the mission: it is set again at every start.
    const std::uint16_t heldFlags = flags;
    // Cleared just for the base class's write and put back right after it, so the running trap
    // stays invisible while the mission does not record the bit.
    if (missionWrite && hiddenByStart_ && !animated) flags = static_cast<std::uint16_t>(flags & ~TileFlag::kInvisible);
    Entity::describeFields(s);
    if (missionWrite) flags = heldFlags;
    // Flags read replace those the start set.
    if (s.mode == EntityStream::Read) hiddenByStart_ = false;
    s.beginSection("Trap");
    s.transferBool("Animated", animated, false, KindBool, 2);
    s.transferChoice("Damage Type", damageType, "normal", types, 10 * static_cast<std::int32_t>(damageTypes().size()),
                     3);
    s.transferInt("Damage", damage, 10, KindInt, 3);
    s.transferBool("Repeat Damage", repeatDamage, true, KindBool, 3);
    s.transferFloat("Repeat Interval", repeatInterval, 3.0f, KindFloat, 3);
    s.transferFloat("nextActivateTime", nextActivateTime, 0.0f, KindFloat, 0);
    s.transferBool("scriptState", scriptState, false, KindBool, 0);
    s.transferChoice("Sound Type", itemType, "none", sounds,
                     20 * static_cast<std::int32_t>(Switch::soundTypes().size()), 2);
    afterTransfers(s.mode == EntityStream::Apply || s.mode == EntityStream::Read);
}

// The fields are read into locals and taken over only when all of them arrived. Their order must
// match the writing branch below, and a change to it needs a new kBinaryVersion.
void Deathtrap::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        // The base entity has just replaced the flags, so an invisible bit now comes from the
        // record and no longer counts as set by start().
        hiddenByStart_ = false;
        if (in.failed()) return;
        std::uint8_t animatedByte = 0, repeatByte = 0, stateByte = 0;
        String type;
        std::int32_t amount = 0;
        float interval = 0.0f, next = 0.0f;
        in.readByte(animatedByte);
        in.readString(type);
        in.readInt(amount);
        in.readByte(repeatByte);
        in.readFloat(interval);
        in.readFloat(next);
        in.readByte(stateByte);
        // A record cut short leaves the trap as it was.
        if (in.failed()) return;
        animated = animatedByte != 0;
        damageType = type;
        damage = amount;
        repeatDamage = repeatByte != 0;
        repeatInterval = interval;
        nextActivateTime = next;
        scriptState = stateByte != 0;
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeByte(animated ? 1 : 0);
        out.writeString(damageType);
        out.writeInt(damage);
        out.writeByte(repeatDamage ? 1 : 0);
        out.writeFloat(repeatInterval);
        out.writeFloat(nextActivateTime);
        out.writeByte(scriptState ? 1 : 0);
    } else {
        return;
    }
    afterTransfers(pair.input != nullptr);
}
