// The vehicle's sounds: the engine voice under its own key, the tyre or
// tread voice under its second key, and one-shot gear, crash and wreck sounds.

#include "game/entity/vehicle/VehicleSounds.h"

#include "engine/sound/SoundManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/vehicle/Vehicle.h"

namespace {

// Distance presets of the sound manager.
constexpr std::int32_t kWreckPreset = 4;
constexpr std::int32_t kGearPreset = 6;
constexpr std::int32_t kEnginePreset = 7;
// The loops pass these two distances; the one-shot sounds pass 0 for both.
constexpr float kLoopNear = 20.0f;
constexpr float kLoopFar = 100.0f;

VehicleSoundOutput defaultOutput;
// Stays non-null because setVehicleSoundOutput swaps null for the default, so vehicleSoundOutput
// can dereference it without a check.
VehicleSoundOutput* installedOutput = &defaultOutput;

void toArray(const Vector3& v, float (&out)[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Several ground numbers share a recording: 0 and 1 are both Gravel, 4 and 5 both Snow.
String surfaceMaterialName(std::int32_t material) {
    switch (material) {
        case 0:
        case 1:
            return String("Gravel");
        case 2:
            return String("Metal");
        case 3:
            return String("Wood");
        case 4:
        case 5:
            return String("Snow");
        default:
            return String();
    }
}

}  // namespace

// ---- The output ------------------------------------------------------------------------------

void VehicleSoundOutput::play3D(std::int32_t owner, const String& name, const Vector3& position, float minDistance,
                                float maxDistance, bool loop, std::int32_t preset) {
    float at[3];
    toArray(position, at);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    soundManager().play3D(owner, name, at, still, minDistance, maxDistance, loop, preset);
}
void VehicleSoundOutput::stop(std::int32_t owner) { soundManager().stop(owner); }
void VehicleSoundOutput::freeVoice(std::int32_t owner) { soundManager().freeVoice(owner); }
bool VehicleSoundOutput::isPlaying(std::int32_t owner) { return soundManager().isPlaying(owner); }
void VehicleSoundOutput::setPosition3D(std::int32_t owner, const Vector3& position) {
    float at[3];
    toArray(position, at);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    soundManager().setPosition3D(owner, at, still);
}
void VehicleSoundOutput::setVolume(std::int32_t owner, std::int32_t percent) {
    soundManager().setVolume(owner, percent);
}
std::int32_t VehicleSoundOutput::getSfxVolume() { return soundManager().getSfxVolume(); }

// The pointer is stored without taking ownership, so an installed output must outlive its use.
// Installing the returned pointer again puts the previous output back.
VehicleSoundOutput* setVehicleSoundOutput(VehicleSoundOutput* output) {
    VehicleSoundOutput* previous = installedOutput;
    installedOutput = output != nullptr ? output : &defaultOutput;
    return previous;
}

VehicleSoundOutput& vehicleSoundOutput() { return *installedOutput; }

// ---- The vehicle's voices ----------------------------------------------------------------------

std::int32_t Vehicle::engineVoiceKey() const { return entityVoiceKey(ownHandle); }

// A key apart from the engine's lets the tyre or tread loop sound together with the engine loop.
std::int32_t Vehicle::surfaceVoiceKey() const { return entitySecondVoiceKey(ownHandle); }

String Vehicle::soundBaseName() {
    const std::int32_t race = attributes.traits[Traits::Race];
    const std::vector<String>& names = gameData().raceNames;
    // Index 0, negative numbers and numbers past the table fall through to the APC sounds: with
    // five names, races 1 to 4 use the table. The sign is tested before the cast, which would turn
    // a negative number into a huge one.
    if (race > 0 && static_cast<std::size_t>(race) < names.size()) {
        return String("sound/game/") + names[static_cast<std::size_t>(race)];
    }
    return String("sound/game/VehAPC");
}

void Vehicle::playSoundEvent(std::int32_t event) {
    // The owner given to play decides what happens to a sound later. Those under the vehicle's two
    // keys are moved by updateEngineVoices and cut by silenceVoices; those under owner 0 are
    // one-shots that keep the position they started at. File names are built from parts, such as
    // sound/game/VehAPC, _Idle and .wav.
    VehicleSoundOutput& out = vehicleSoundOutput();
    const String base = soundBaseName();
    auto play = [&](std::int32_t owner, const String& name, bool loop, float near, float far, std::int32_t preset) {
        out.play3D(owner, name + ".wav", worldPosition(), near, far, loop, preset);
    };
    switch (event) {
        case kEngineOn:
            play(engineVoiceKey(), base + "_On", false, 0.0f, 0.0f, kEnginePreset);
            break;
        case kEngineOff:
            out.freeVoice(surfaceVoiceKey());
            play(engineVoiceKey(), base + "_Off", false, 0.0f, 0.0f, kEnginePreset);
            break;
        case kIdleSound:
            play(engineVoiceKey(), base + "_Idle", true, kLoopNear, kLoopFar, kEnginePreset);
            break;
        case kDriveStartSound:
            // Stopping the engine loop lets the gear sound take over, and once the key reads as
            // silent updateEngineVoices starts the loop that fits the new state.
            out.stop(engineVoiceKey());
            play(0, base + (reverse ? "_Revup" : "_ShiftIn"), false, 0.0f, 0.0f, kGearPreset);
            break;
        case kDriveStopSound:
            out.stop(engineVoiceKey());
            play(0, base + (reverse ? "_Revdown" : "_ShiftOut"), false, 0.0f, 0.0f, kGearPreset);
            break;
        case kMoveSound:
            play(engineVoiceKey(), base + (reverse ? "_Reverse" : "_Move"), true, kLoopNear, kLoopFar, kEnginePreset);
            break;
        case kGearChangeSound:
            play(0, base + "_TireSkid", false, 0.0f, 0.0f, kEnginePreset);
            break;
        case kCrashSound:
            play(0, String("sound/game/VehHit") + collisionMaterial + "1", false, 0.0f, 0.0f, kWreckPreset);
            break;
        case kSurfaceSound: {
            // A vehicle without an item type is treated like a Tank and gets treads; other types
            // get tyres. A Tank on ground material 2 plays sound/game/VehTreadLp_Metal.wav.
            const bool treads = itemType.empty() || itemType == "Tank";
            const String surface(treads ? "VehTreadLp_" : "VehTireLp_");
            play(surfaceVoiceKey(), String("sound/game/") + surface + surfaceMaterialName(groundMaterial), true,
                 kLoopNear, kLoopFar, kEnginePreset);
            break;
        }
        case kWreckSound:
            // The current action picks the sounds, so it has to be set before this event is
            // raised; with an action other than Death or Broken nothing plays. Both cases free the
            // loops first so that they do not run on under the wreck sounds.
            if (currentAction == "Death") {
                silenceVoices();
                const bool explode = getDeathEffect() == "Explode";
                play(engineVoiceKey(), base + (explode ? "_Death3" : "_Death1"), false, 0.0f, 0.0f, kWreckPreset);
                // On the second key: under the engine's key it would cut the first sound off at once.
                play(surfaceVoiceKey(), String(explode ? "sound/game/OvrLyRBTExplode" : "sound/game/OvrLyRBTElectrify"),
                     false, 0.0f, 0.0f, kWreckPreset);
            } else if (currentAction == "Broken") {
                silenceVoices();
                play(engineVoiceKey(), base + "_Death1", false, 0.0f, 0.0f, kWreckPreset);
            }
            break;
        default:
            break;
    }
}

// One-shots started under owner 0 are not reached from here and play to their end.
void Vehicle::silenceVoices() {
    vehicleSoundOutput().freeVoice(engineVoiceKey());
    vehicleSoundOutput().freeVoice(surfaceVoiceKey());
}

void Vehicle::updateEngineVoices() {
    VehicleSoundOutput& out = vehicleSoundOutput();
    // While something plays under the engine key, both voices just follow the vehicle. Once that
    // key falls silent, for instance after the _On sound has ended, the loop for the present state
    // starts. A vehicle neither moving nor idle stays silent.
    if (out.isPlaying(engineVoiceKey())) {
        out.setPosition3D(engineVoiceKey(), worldPosition());
        out.setPosition3D(surfaceVoiceKey(), worldPosition());
    } else if (isMoving()) {
        playSoundEvent(kMoveSound);
    } else if (isIdle()) {
        // An idle vehicle is not rolling, so the tyre or tread loop must end before the idle loop
        // starts.
        out.freeVoice(surfaceVoiceKey());
        playSoundEvent(kIdleSound);
    }
}

void Vehicle::updateTurnVolumes() {
    // Returning here leaves the wreck sounds, which use the same two keys, at their own volume.
    if (!isAlive()) return;
    VehicleSoundOutput& out = vehicleSoundOutput();
    const std::int32_t full = out.getSfxVolume();
    // A vehicle that cannot act in this turn drops to a quarter, rounded down: a full volume of 70
    // becomes 17.
    const std::int32_t volume = canActInTurn() ? full : full / 4;
    out.setVolume(engineVoiceKey(), volume);
    out.setVolume(surfaceVoiceKey(), volume);
}
