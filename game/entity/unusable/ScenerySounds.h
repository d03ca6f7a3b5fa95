#pragma once
// What scenery asks of the sound system: positional loops and one-shots with
// their own distances, plain samples, whether an owner still sounds, and the
// sound manager's own number draws. The sound manager answers by default;
// tests put a recorder in its place.

#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/string/String.h"

class ScenerySoundOutput {
public:
    virtual ~ScenerySoundOutput() = default;
    virtual void play3D(std::int32_t owner, const String& name, const Vector3& position, float minDistance,
                        float maxDistance, bool loop, std::int32_t preset);
    virtual void play(std::int32_t owner, const String& name, bool loop, std::int32_t soundClass);
    virtual void freeVoice(std::int32_t owner);
    virtual bool isPlaying(std::int32_t owner);
    /// The next 15-bit draw of the sound manager's own generator.
    virtual std::int32_t drawRandom();
};

/// Installing null restores the sound manager; answers the previous output.
ScenerySoundOutput* setScenerySoundOutput(ScenerySoundOutput* output);
ScenerySoundOutput& scenerySoundOutput();
