/*
 * Runs a machine that is switched on and off and, once killed, kills the entities that share its
 * tag. A use from a switch, setActive and loaded fields end in switchOn or switchOff, which set
 * the sequence and the hum. A kill zeroes the hit points, stores its cause and queues blastHere
 * and finishKill through blast::explodeNested; explode queues blastHere alone for a machine
 * already dead. The hum and the death sounds share one voice key, so the hum has to be freed
 * first. Sequence changes, new entities and mates' deaths may remove the machine, so its handle is
 * looked up again after such calls.
 */
#include "game/entity/unusable/StateBreakable.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/unusable/ScenerySounds.h"
#include "game/world/World.h"

namespace {

/// The explosion variants last played by the blast and by the kill.
std::int32_t lastBlastVariant = 0;
std::int32_t lastKillVariant = 0;

}  // namespace

Entity* StateBreakable::ClassTypeStateBreakable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String StateBreakable::ClassTypeStateBreakable::getClassName() { return String("StateBreakable"); }
std::int32_t StateBreakable::ClassTypeStateBreakable::getClassFlags() { return kPlaceable; }

StateBreakable::ClassTypeStateBreakable& StateBreakable::classType() {
    static ClassTypeStateBreakable type;
    return type;
}

StateBreakable* StateBreakable::createUnregistered() { return createOfClass<StateBreakable>(classType(), false); }
StateBreakable* StateBreakable::createRegistered() { return createOfClass<StateBreakable>(classType(), true); }

// Variants are drawn from 1 to 4, so 0 matches no draw and the next one is taken at once.
void StateBreakable::resetExplosionSoundsForTests() {
    lastBlastVariant = 0;
    lastKillVariant = 0;
}

StateBreakable::StateBreakable() { className = String("StateBreakable"); }

void StateBreakable::initDefaults() {
    Breakable::initDefaults();
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    on = 1;
}

void StateBreakable::start() {
    Entity::start();
    // A machine switched off stays silent.
    if (isAlive() && on) hum();
}

void StateBreakable::switchOn() {
    setSequence(String("default"));
    hum();
}

// The voice key comes from the machine's own handle, which is how switchOff and blastHere find
// this sound again to stop it.
void StateBreakable::hum() {
    scenerySoundOutput().play3D(entityVoiceKey(ownHandle), String(kGameSoundFolder) + itemType + "Default.wav",
                                worldPosition(), 7.0f, 20.0f, true, 5);
}

void StateBreakable::switchOff() {
    scenerySoundOutput().freeVoice(entityVoiceKey(ownHandle));
    setSequence(String("off"));
}

// A dead machine answers code 0 and stays as it is. A living one reacts if the option marks the
// use as coming from a switch or the user itself is a switch; any other use gets the untouched
// result, with just the subject filled in.
ActionResult StateBreakable::getDefaultAction(EntityHandle user, std::int32_t option) {
    ActionResult result;
    result.subject = ownHandle;
    if (!isAlive()) {
        result.code = 0;
        return result;
    }
    Entity* direct = liveEntity(user);
    if (!useComesFromSwitch(ownHandle, option) && !(direct != nullptr && direct->isSwitch())) return result;
    on = on ? 0 : 1;
    if (on) {
        switchOn();
    } else {
        switchOff();
    }
    result.code = 0;
    return result;
}

// The value is not compared with the current state, so repeating it starts the sequence again. A
// dead machine ignores the call, which keeps its death sequence on show.
void StateBreakable::setActive(bool value) {
    if (!isAlive()) return;
    on = value ? 1 : 0;
    if (value) {
        switchOn();
        return;
    }
    switchOff();
    Overlay::removeNamed(overlay);
}

// ---- Destruction ----------------------------------------------------------------------

void StateBreakable::explode() {
    if (isAlive()) return;
    blast::explodeNested(ownHandle, [](Entity& entity) { static_cast<StateBreakable&>(entity).blastHere(); });
}

void StateBreakable::kill(const String& cause) {
    if (!isAlive()) return;
    // The hit points go before the blast is queued: mates kill each other back by tag, and the
    // check above has to stop that second kill or the chain would run in circles.
    status.hitPoints = 0;
    // The queued function captures nothing, so the cause travels in the member until finishKill
    // takes it.
    pendingCause = cause;
    // The whole kill waits its turn behind a deep chain, so its sequence
    // follows its own blast.
    blast::explodeNested(ownHandle, [](Entity& entity) {
        auto& machine = static_cast<StateBreakable&>(entity);
        // The handle is copied while the machine surely exists. After the blast it is compared by
        // lookup, without touching the object, which a mate's death may have removed.
        const EntityHandle self = machine.getHandle();
        machine.blastHere();
        if (liveEntity(self) == &machine) machine.finishKill();
    });
}

// Tries the item's own "Death.wav", then its second name, then a numbered explosion; a file that
// leaves the voice silent counts as missing. The caller passes its own last variant, so blast and
// kill each avoid just their own repeat.
void StateBreakable::playDeathSound(const char* secondName, std::int32_t& lastVariant) {
    ScenerySoundOutput& sounds = scenerySoundOutput();
    const std::int32_t key = entityVoiceKey(ownHandle);
    const auto play = [&](const String& name) {
        sounds.play3D(key, name, worldPosition(), 0.0f, 0.0f, false, 4);
        return sounds.isPlaying(key);
    };
    if (play(String(kGameSoundFolder) + itemType + "Death.wav")) return;
    if (play(String(kGameSoundFolder) + itemType + secondName)) return;
    std::int32_t n = 0;
    do {
        // The remainder gives 1 to 4. With 3 played last, a draw of 6 gives 3 again and is
        // repeated, while 7 gives 4 and plays for instance "MetalExplosion4.wav".
        n = (sounds.drawRandom() & 0x7FFF) % 4 + 1;
    } while (n == lastVariant);
    lastVariant = n;
    String name;
    name.format("%s%s%d.wav", kGameSoundFolder, isMetal ? "MetalExplosion" : "DebrisExplosion", n);
    play(name);
}

void StateBreakable::attachExplosionLight() {
    const EntityHandle self = ownHandle;
    const EntityHandle light = createEntityFromFile(String(kExplosionLight), -1);
    if (liveEntity(self) != this) return;
    if (Entity* made = liveEntity(light)) made->setAttached(self);
}

void StateBreakable::blastHere() {
    if (isAlive()) return;
    const EntityHandle self = ownHandle;
    scenerySoundOutput().freeVoice(entityVoiceKey(self));
    on = 0;
    setSequence(String("Death"));
    if (liveEntity(self) != this) return;
    playDeathSound("Death1.wav", lastBlastVariant);
    attachExplosionLight();
    if (liveEntity(self) != this) return;
    EntityHandleList mates;
    if (theWorld != nullptr && !tagName.empty()) theWorld->tagIndex.findAll(tagName, mates);
    // The list also stays empty without a World or a tag name, so an untagged machine ends its
    // blast here.
    if (mates.empty()) {
        reportWarning("game/entity/unusable/state_breakable", 148, "Found nothing to activate");
        return;
    }
    // Held by handle: a mate's death may remove others.
    for (EntityHandle mate : mates) {
        if (mate == self) continue;
        if (Entity* entity = liveEntity(mate)) entity->kill(String("Explode"));
    }
}

void StateBreakable::finishKill() {
    const String cause = pendingCause;
    pendingCause = String();
    const EntityHandle self = ownHandle;
    // The cause picks the sequence: a mate killed with "Explode" looks for "DeathExplode". Without
    // such a sequence the machine falls back to its "off" look and loses its overlay.
    if (setSequence(String("Death") + cause)) {
        if (liveEntity(self) != this) return;
        playDeathSound("Death2.wav", lastKillVariant);
        attachExplosionLight();
        return;
    }
    if (liveEntity(self) != this) return;
    switchOff();
    Overlay::removeNamed(overlay);
}

// ---- Fields and forms --------------------------------------------------------------

void StateBreakable::afterTransfers() {
    // A saved game brings the sequence and the sound back as they were.
    if (entityfiles::savedGameStreaming()) return;
    if (on) {
        switchOn();
    } else {
        switchOff();
    }
}

void StateBreakable::describeFields(EntityStream& s) {
    bool state = on != 0;
    s.beginSection("StateBreakable");
    s.transferBool("On:", state, true, KindBool, 3);
    on = state ? 1 : 0;
    Breakable::describeFields(s);
    // Only the modes that bring values in touch the sequence and the sound, and they do so after
    // the Breakable fields are through.
    if (s.mode == EntityStream::Apply || s.mode == EntityStream::Read) afterTransfers();
}

void StateBreakable::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        std::uint8_t state = 0;
        in.readByte(state);
        if (in.failed()) return;
        Breakable::serialise(pair);
        if (in.failed()) return;
        // The byte waits in a local until the Breakable part has been read without failure, so a
        // record cut short does not switch the machine.
        on = state != 0 ? 1 : 0;
        afterTransfers();
    } else if (pair.output != nullptr) {
        pair.output->writeInt(kBinaryVersion);
        pair.output->writeByte(on);
        Breakable::serialise(pair);
    }
}
