#pragma once
// What the actor sounds ask of the sound system, and the number draws of
// their variants. The sound manager answers by default; tests put a recorder
// in its place.

#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/string/String.h"

class ActorSoundOutput {
public:
    virtual ~ActorSoundOutput() = default;
    /// A positional sample; velocity zero, distances from the preset.
    virtual void play3D(std::int32_t owner, const String& name, const Vector3& position, bool loop,
                        std::int32_t preset);
    virtual void freeVoice(std::int32_t owner);
    virtual void setVolume(std::int32_t owner, std::int32_t percent);
    /// The next 15-bit draw of the sound manager's own generator.
    virtual std::int32_t drawRandom();
};

/// Installing null restores the sound manager; answers the previous output.
ActorSoundOutput* setActorSoundOutput(ActorSoundOutput* output);
ActorSoundOutput& actorSoundOutput();

/// The kinds of numbered sound; each keeps the last number it played, shared by all actors.
enum class SoundVariant : std::int32_t {
    Rustle,
    Ricochet,
    PunchKick,
    Footstep,
    FallVoice,
    HitVoice,
    DeathVoice,
    Impact,
    BodyFall,
};

/// A number in the kind's range, drawn again while it equals the kind's last one.
std::int32_t drawSoundVariant(SoundVariant kind);
/// Every kind's last number back to 0.
void resetSoundVariantsForTests();
