/*
 * Runs two kinds of map scenery, one that just plays its sprite and one that also keeps an on/off
 * byte. A use, setActive or a read from a stream can change that byte, and showState then picks
 * the matching sprite sequence. Both kinds write a version number ahead of the base entity's data,
 * and a read whose version is not accepted stops there. Each type has one static class object,
 * which its registered and unregistered factories hand to createOfClass.
 */
#include "game/entity/unusable/Scenary.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/ScenerySounds.h"

// An option that decodes to the entity itself does not count, so a piece cannot pass for its own
// switch. A handle with no live entity behind it also answers false.
bool useComesFromSwitch(EntityHandle self, std::int32_t option) {
    const EntityHandle second = Entity::optionHandle(option);
    if (second == self) return false;
    Entity* entity = liveEntity(second);
    return entity != nullptr && entity->isSwitch();
}

// ---- Scenary ----------------------------------------------------------------------

Entity* Scenary::ClassTypeScenary::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Scenary::ClassTypeScenary::getClassName() { return String("Scenary"); }
std::int32_t Scenary::ClassTypeScenary::getClassFlags() { return kPlaceable; }

Scenary::ClassTypeScenary& Scenary::classType() {
    static ClassTypeScenary type;
    return type;
}

Scenary* Scenary::createUnregistered() { return createOfClass<Scenary>(classType(), false); }
Scenary* Scenary::createRegistered() { return createOfClass<Scenary>(classType(), true); }

Scenary::Scenary() { className = String("Scenary"); }

void Scenary::initDefaults() {
    Entity::initDefaults();
    // The bit is or-ed in after the base defaults, so whatever they left in mapFlags stays.
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
}

void Scenary::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        if (!entityfiles::readBinaryVersion(*pair.input, kBinaryVersion)) return;
    } else if (pair.output != nullptr) {
        pair.output->writeInt(kBinaryVersion);
    } else {
        return;
    }
    Entity::serialise(pair);
}

// ---- StateScenary -----------------------------------------------------------------

Entity* StateScenary::ClassTypeStateScenary::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String StateScenary::ClassTypeStateScenary::getClassName() { return String("StateScenary"); }
std::int32_t StateScenary::ClassTypeStateScenary::getClassFlags() { return kPlaceable; }

StateScenary::ClassTypeStateScenary& StateScenary::classType() {
    static ClassTypeStateScenary type;
    return type;
}

StateScenary* StateScenary::createUnregistered() { return createOfClass<StateScenary>(classType(), false); }
StateScenary* StateScenary::createRegistered() { return createOfClass<StateScenary>(classType(), true); }

StateScenary::StateScenary() { className = String("StateScenary"); }

void StateScenary::initDefaults() {
    Entity::initDefaults();
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    on = 1;
}

void StateScenary::showState() { setSequence(String(on ? "default" : "off")); }

void StateScenary::think() {
    const EntityHandle self = ownHandle;
    advanceAnimation();
    // The handle was copied before the animation advanced, because this object may be gone by now
    // and its members must not be read until the lookup confirms it. A handle with index 0 is let
    // through although the lookup does not find this entity.
    if (liveEntity(self) != this && self.index != 0) return;
    if (spritePath.findText("BrainExtractor") < 0) return;
    ScenerySoundOutput& sounds = scenerySoundOutput();
    const std::int32_t key = entityVoiceKey(ownHandle);
    // The hum keeps going whatever the state; it restarts only once it stopped.
    if (!sounds.isPlaying(key)) {
        sounds.play3D(key, String("sound/game/BrainExtractDefault.wav"), worldPosition(), 0.0f, 0.0f, true, 4);
    }
}

ActionResult StateScenary::getDefaultAction(EntityHandle user, std::int32_t option) {
    ActionResult result;
    result.subject = ownHandle;
    Entity* direct = liveEntity(user);
    // Either the option names a switch or the user itself is one. Anyone else gets the result back
    // with its code as constructed, and the state stays.
    if (!useComesFromSwitch(ownHandle, option) && !(direct != nullptr && direct->isSwitch())) return result;
    on = on ? 0 : 1;
    showState();
    result.code = 0;
    return result;
}

// Sets the state outright where a use flips it, so repeating a call with the same value changes
// nothing further.
void StateScenary::setActive(bool value) {
    on = value ? 1 : 0;
    showState();
    if (!value) Overlay::removeNamed(overlay);
}

void StateScenary::describeFields(EntityStream& s) {
    bool state = on != 0;
    s.beginSection("StateScenary");
    s.transferBool("On:", state, true, KindBool, 3);
    on = state ? 1 : 0;
    Entity::describeFields(s);
    // The sequence is chosen after the base fields have gone through, so they cannot replace the
    // choice.
    if (entityfiles::rebuildsShownState(entityfiles::fillsFields(s))) showState();
}

void StateScenary::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        // The byte waits in a local until the base record has been read as well, so a failed read
        // leaves the old state. It comes before the base record because the write below puts it
        // there.
        std::uint8_t state = 0;
        in.readByte(state);
        if (in.failed()) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        // Any byte other than zero counts as on, which keeps the field to 0 or 1.
        on = state != 0 ? 1 : 0;
        if (entityfiles::rebuildsShownState(true)) showState();
    } else if (pair.output != nullptr) {
        pair.output->writeInt(kBinaryVersion);
        pair.output->writeByte(on);
        Entity::serialise(pair);
    }
}
