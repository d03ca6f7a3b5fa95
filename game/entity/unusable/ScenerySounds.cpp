/*
 * Passes scenery's sound requests to one replaceable output. While nothing is installed,
 * scenerySoundOutput hands out a built-in object whose methods forward to the sound manager.
 */
#include "game/entity/unusable/ScenerySounds.h"

#include "engine/sound/SoundManager.h"

namespace {

// Answers a reference to the pointer itself, so the same function serves for reading and for
// replacing it.
ScenerySoundOutput*& installed() {
    static ScenerySoundOutput* output = nullptr;
    return output;
}

}  // namespace

void ScenerySoundOutput::play3D(std::int32_t owner, const String& name, const Vector3& position, float minDistance,
                                float maxDistance, bool loop, std::int32_t preset) {
    const float at[3] = {position.x, position.y, position.z};
    // The second triple is zero for every scenery sound, whatever its place.
    const float still[3] = {0.0f, 0.0f, 0.0f};
    soundManager().play3D(owner, name, at, still, minDistance, maxDistance, loop, preset);
}

void ScenerySoundOutput::play(std::int32_t owner, const String& name, bool loop, std::int32_t soundClass) {
    soundManager().play(owner, name, loop, soundClass);
}

void ScenerySoundOutput::freeVoice(std::int32_t owner) { soundManager().freeVoice(owner); }

bool ScenerySoundOutput::isPlaying(std::int32_t owner) { return soundManager().isPlaying(owner); }

std::int32_t ScenerySoundOutput::drawRandom() { return soundManager().drawRandom(); }

// Only the pointer is kept. The caller still owns the output and must install another, or null,
// before destroying it.
ScenerySoundOutput* setScenerySoundOutput(ScenerySoundOutput* output) {
    ScenerySoundOutput* previous = installed();
    installed() = output;
    return previous;
}

ScenerySoundOutput& scenerySoundOutput() {
    static ScenerySoundOutput fallback;
    return installed() != nullptr ? *installed() : fallback;
}
