/*
 * Arms a one-shot effect with a random delay and fires it from the engine's think. Switching on,
 * from setActive or the toggle in getDefaultAction, sets the pending mark and a think time; think
 * then creates the effect, hands it this spawner as its target, clears the mark and may attach a
 * light. The mark and the think time are separate: switching off leaves the time standing, and
 * think does nothing when it finds the mark cleared.
 */
#include "game/entity/unusable/EffectSpawn.h"

#include <cmath>

#include "engine/map/TileFlags.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/unusable/ScenerySounds.h"
#include "game/entity/unusable/Unusable.h"
#include "game/world/World.h"

Entity* EffectSpawn::ClassTypeEffectSpawn::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String EffectSpawn::ClassTypeEffectSpawn::getClassName() { return String("EffectSpawn"); }
std::int32_t EffectSpawn::ClassTypeEffectSpawn::getClassFlags() { return kPlaceable; }

EffectSpawn::ClassTypeEffectSpawn& EffectSpawn::classType() {
    static ClassTypeEffectSpawn type;
    return type;
}

EffectSpawn* EffectSpawn::createUnregistered() { return createOfClass<EffectSpawn>(classType(), false); }
EffectSpawn* EffectSpawn::createRegistered() { return createOfClass<EffectSpawn>(classType(), true); }

EffectSpawn::EffectSpawn() { className = String("EffectSpawn"); }

void EffectSpawn::initDefaults() {
    Entity::initDefaults();
    sprite = String();
    sequenceToShow = String("default");
    light = String();
    sound = String();
    randomDelay = 0;
    on = 0;
    flags = static_cast<std::uint16_t>(flags | 1 | TileFlag::kInvisible);
}

// Switching on again while an effect is pending draws a new delay and replaces the old think time.
// Without a world the mark is set but no think is scheduled.
void EffectSpawn::setActive(bool value) {
    on = value ? 1 : 0;
    if (!value || theWorld == nullptr) return;
    // The delay is in seconds, like the tick time it is added to: with randomDelay 5 and a next
    // tick at 12.0, the think falls between 12.0 and 17.0.
    const float delay = theWorld->getRandom().range(0.0f, static_cast<float>(randomDelay));
    float when = theWorld->nextTickTime + (std::isfinite(delay) ? delay : 0.0f);
    // 0 means "no think": the very first tick still gets its effect.
    if (when == 0.0f) when = std::nextafter(0.0f, 1.0f);
    nextEngineThink = when;
}

ActionResult EffectSpawn::getDefaultAction(EntityHandle, std::int32_t) {
    setActive(on == 0);
    ActionResult result;
    result.subject = ownHandle;
    return result;
}

// Works with handles across startEffect, since the spawner or the effect may be gone by the time
// that call returns.
void EffectSpawn::think() {
    if (!on) return;
    Unusable* effect = Unusable::createRegistered();
    // A table without room changes nothing: the spawner stays pending.
    if (effect == nullptr) return;
    const EntityHandle self = ownHandle;
    const EntityHandle made = effect->getHandle();
    effect->setTargetHandle(self);
    effect->startEffect(Transform(orientation, worldPosition()), sprite, sequenceToShow, 1);
    on = 0;
    // No light is created when the spawner's own handle has stopped leading to it.
    if (liveEntity(self) != this) return;
    if (light.empty()) return;
    const EntityHandle lamp = createEntityFromFile(light, -1);
    Entity* attachedLight = liveEntity(lamp);
    if (attachedLight == nullptr) return;
    // The effect may already have played out.
    if (liveEntity(made) == nullptr) {
        attachedLight->remove();
        return;
    }
    // A Light notes the sequence the effect is showing now and goes out once the effect is gone.
    attachedLight->setAttached(made);
}

// The event number is ignored: each event plays the same sound, keyed to the spawner and not to
// the effect. An empty path stays silent.
void EffectSpawn::playSoundEvent(std::int32_t) {
    if (sound.empty()) return;
    scenerySoundOutput().play(entityVoiceKey(ownHandle), sound, false, 0);
}

// ---- Fields and forms --------------------------------------------------------------

void EffectSpawn::describeFields(EntityStream& s) {
    // The mark is a byte while the transfer wants a bool, so it goes through a local and comes
    // back as exactly 0 or 1.
    bool pending = on != 0;
    s.beginSection("EffectSpawn");
    s.transferSpritePath("Sprite to use", sprite, "", 3);
    s.transferText("Sequence to show", sequenceToShow, "default", 3);
    s.transferText("Light to attach", light, "", 3);
    s.transferSoundPath("Wav to play", sound, "", 3);
    s.transferInt("Random delay", randomDelay, 0, KindInt, 3);
    s.transferBool("On", pending, false, KindBool, 0);
    on = pending ? 1 : 0;
    Entity::describeFields(s);
    // Entity's fields may have replaced the flags, so bit 1 is set again. The invisible bit is not
    // forced here; initDefaults alone sets it.
    flags = static_cast<std::uint16_t>(flags | 1);
}

// Reading and writing must keep the same order: version, Entity's part, four strings, delay, mark.
// The spawner's own values are read into locals and stored together after the failure check.
void EffectSpawn::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        String spritePathRead, sequenceRead, lightRead, soundRead;
        std::int32_t delay = 0;
        std::uint8_t pending = 0;
        in.readString(spritePathRead);
        in.readString(sequenceRead);
        in.readString(lightRead);
        in.readString(soundRead);
        in.readInt(delay);
        in.readByte(pending);
        // A record cut short leaves the spawner as it was.
        if (in.failed()) return;
        sprite = spritePathRead;
        sequenceToShow = sequenceRead;
        light = lightRead;
        sound = soundRead;
        randomDelay = delay;
        // Stored directly and not through setActive, so loading draws no new delay.
        on = pending != 0 ? 1 : 0;
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeString(sprite);
        out.writeString(sequenceToShow);
        out.writeString(light);
        out.writeString(sound);
        out.writeInt(randomDelay);
        out.writeByte(on);
    } else {
        return;
    }
    flags = static_cast<std::uint16_t>(flags | 1);
}
