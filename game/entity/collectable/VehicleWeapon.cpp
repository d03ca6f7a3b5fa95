// The turret's class object, defaults, life cycle, sounds and stored forms.

#include "game/entity/collectable/VehicleWeapon.h"

#include <cmath>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/collectable/CollectableInternal.h"
#include "game/world/World.h"

namespace {

using collectableinternal::readFlag;

}  // namespace

Entity* VehicleWeapon::ClassTypeVehicleWeapon::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String VehicleWeapon::ClassTypeVehicleWeapon::getClassName() { return String("VehicleWeapon"); }
std::int32_t VehicleWeapon::ClassTypeVehicleWeapon::getClassFlags() { return kPlaceable; }

VehicleWeapon::ClassTypeVehicleWeapon& VehicleWeapon::classType() {
    static ClassTypeVehicleWeapon type;
    return type;
}

VehicleWeapon* VehicleWeapon::createUnregistered() { return createOfClass<VehicleWeapon>(classType(), false); }

// Only the registered form gets its children here; an unregistered weapon is returned without this
// step.
VehicleWeapon* VehicleWeapon::createRegistered() {
    VehicleWeapon* weapon = createOfClass<VehicleWeapon>(classType(), true);
    if (weapon != nullptr) weapon->createChildren();
    return weapon;
}

VehicleWeapon::VehicleWeapon() { className = String("VehicleWeapon"); }

// The base defaults come first so that the turret's own values stand. The map flag is added with
// an or, which keeps the bits the base has set.
void VehicleWeapon::initDefaults() {
    Weapon::initDefaults();
    currentAction = String("Parked");
    dest = Vector3();
    destReached = true;
    message = CombatMessage();
    target = EntityHandle();
    targetLoc = 0;
    vff = false;
    mapFlags = static_cast<std::uint8_t>(mapFlags | 0x02);
}

// ---- Life cycle -------------------------------------------------------------------------------

void VehicleWeapon::setAction(const String& action) {
    // An action the sprite cannot play falls back to "Parked". That name is kept even if its
    // sequence cannot be set either, so currentAction never names the refused action.
    if (setSequence(action)) {
        currentAction = action;
        return;
    }
    setSequence(String("Parked"));
    currentAction = String("Parked");
}

void VehicleWeapon::onSequenceFinished() {
    Entity* ride = theWorld != nullptr ? theWorld->lookup(vehicle) : nullptr;
    // On a living vehicle that can move, the turret returns to "Parked" after an action. Otherwise
    // it keeps its present action, such as "Broken", and only books its next think; sequenceDelay
    // is in milliseconds.
    if (ride != nullptr && ride->isAlive() && !ride->isImmobile(false)) {
        setAction(String("Parked"));
        return;
    }
    const float now = theWorld != nullptr ? theWorld->nextTickTime : 0.0f;
    nextEngineThink = now + static_cast<float>(sequenceDelay) * 0.001f;
}

// Advances the animation, then the turn, and last moves the turret to its vehicle. A
// nextEngineThink of zero means that nothing has booked another think.
void VehicleWeapon::think() {
    advanceAnimation();
    turnStep();
    followVehicle();
    // A turret without a sprite has no frames to wake it: a turn goes on step by step.
    if (!destReached && static_cast<float>(nextEngineThink) == 0.0f && theWorld != nullptr) {
        nextEngineThink = theWorld->nextTickTime + static_cast<float>(sequenceDelay) * 0.001f;
    }
}

void VehicleWeapon::followVehicle() {
    Entity* ride = liveEntity(vehicle);
    if (ride == nullptr) return;
    setWorldPosition(ride->worldPosition());
    // With a footprint, updateMapCells does the rest. Without one the box is moved by hand below.
    if (!footprint.isZero()) {
        updateMapCells();
        return;
    }
    const Vector3 foot = worldPosition() + drawingOffset;
    // Box corners count quarter units, so x = 2.5 becomes 10.
    const Integer3 corner(saturateFloatToInt32(foot.x * 4.0f), saturateFloatToInt32(foot.y * 4.0f),
                          saturateFloatToInt32(foot.z * 4.0f));
    // The far corner must move first, while position still holds the old corner. The other way
    // round the difference would be zero and the box would stretch instead of moving.
    farCorner = farCorner + (corner - position);
    position = corner;
    updateScreenExtents();
}

// The event number is not used: the current action alone picks the sound, and actions other than
// these three are silent.
void VehicleWeapon::playSoundEvent(std::int32_t) {
    const char* name = nullptr;
    if (currentAction == "Attack") {
        name = "sound/game/vehTurret_Attack.wav";
    } else if (currentAction == "Broken") {
        name = "sound/game/vehTurret_Death1.wav";
    } else if (currentAction == "Death") {
        name = "sound/game/vehTurret_Death3.wav";
    }
    if (name == nullptr) return;
    actorSoundOutput().play3D(entityVoiceKey(ownHandle), String(name), worldPosition(), false, 3);
}

// A stored destination with a part that is infinite or not a number is replaced by zero and marked
// as reached, so that no turn starts towards it.
void VehicleWeapon::settleDest() {
    if (std::isfinite(dest.x) && std::isfinite(dest.y) && std::isfinite(dest.z)) return;
    dest = Vector3();
    destReached = true;
}

// ---- Stored forms -----------------------------------------------------------------------------

void VehicleWeapon::describeFields(EntityStream& s) {
    s.beginGroup("Vehicle Weapon");
    s.transferText("currentAction", currentAction, "Parked", 0);
    s.transferFloat("destx", dest.x, 0.0f, KindFloat, 0);
    s.transferFloat("desty", dest.y, 0.0f, KindFloat, 0);
    s.transferFloat("destz", dest.z, 0.0f, KindFloat, 0);
    s.transferBool("destreached", destReached, true, KindBool, 0);
    s.transferEntity("target", target, false);
    s.transferInt("targetLoc", targetLoc, 0, KindInt, 0);
    s.transferBool("vff", vff, false, KindBool, 0);
    // The base fields are handled before showReadAction, which needs the sprite to judge the
    // action.
    Weapon::describeFields(s);
    // Only the two modes that fill the turret go on to repair it; the others leave its state as it
    // was.
    if (s.mode != EntityStream::Read && s.mode != EntityStream::Apply) return;
    settleDest();
    showReadAction();
}

void VehicleWeapon::showReadAction() {
    // The action is played once the sprite is read. A saved game goes on
    // with the animation it stored, so there the action is only checked.
    if (!entityfiles::savedGameStreaming()) {
        // A copy is passed because setAction takes a reference and assigns to currentAction
        // itself.
        setAction(String(currentAction));
    } else if (Sprite* sprite = currentSprite(); sprite == nullptr || !sprite->hasSequence(currentAction)) {
        currentAction = String("Parked");
    }
}

// Both directions must keep the same order: version, Weapon data, action, destination, target,
// then the aimed location and vff. Reading stops at the checks as soon as the stream has failed.
void VehicleWeapon::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Weapon::serialise(pair);
        if (in.failed()) return;
        in.readString(currentAction);
        if (in.failed()) return;
        // Comes after Weapon's data because the action is checked against the sprite.
        showReadAction();
        in.readFloat(dest.x);
        in.readFloat(dest.y);
        in.readFloat(dest.z);
        readFlag(in, destReached);
        if (in.failed()) return;
        // The target is only named: the entity named before stays in the world.
        target = readEntityReference(in);
        in.readInt(targetLoc);
        readFlag(in, vff);
        // Must follow the reading of destReached, which it may have to overrule.
        settleDest();
        return;
    }
    if (pair.output == nullptr) return;
    BOStream& out = *pair.output;
    out.writeInt(kBinaryVersion);
    Weapon::serialise(pair);
    out.writeString(currentAction);
    out.writeFloat(dest.x);
    out.writeFloat(dest.y);
    out.writeFloat(dest.z);
    out.writeByte(destReached ? 1 : 0);
    EntityHandle named = target;
    // An unnumbered write names the target only if it is attached to the root being written; any
    // other target is written as an empty handle.
    if (pair.unnumbered) {
        Entity* owner = pair.owner.peek();
        if (owner == nullptr || !owner->isAttached(named)) named = EntityHandle();
    }
    writeEntityReference(out, named, pair.unnumbered);
    out.writeInt(targetLoc);
    out.writeByte(vff ? 1 : 0);
}

// Stores the combat message, which neither serialise nor describeFields covers, in a tagged block
// of its own. Outside a saved game nothing is written.
void VehicleWeapon::writeTagged(BOStream& out) {
    if (!entityfiles::savedGameStreaming()) return;
    StreamHeader(String(kTaggedTag), 1).write(out);
    message.write(out);
}

void VehicleWeapon::readTagged(BIStream& in) {
    // At the end of the stream there is no block to read. That is not an error, and the present
    // message stays.
    if (in.peek() < 0) return;
    StreamHeader head;
    head.read(in);
    // Read into a local first, so a damaged block leaves the turret's message unchanged. A wrong
    // tag, a version other than 1 or a message that cannot be read also marks the stream as
    // failed, which the caller can see.
    CombatMessage shot;
    if (in.failed() || !(head.tag == kTaggedTag) || head.version != 1 || !shot.read(in)) {
        reportWarning("game/entity/estream", __LINE__, "vehicle weapon: damaged \"%s\" block", kTaggedTag);
        in.setState(Stream::kFail);
        return;
    }
    message = shot;
}
