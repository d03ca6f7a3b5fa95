#pragma once
// One voice of the sound manager: what an owner key is playing or waiting to
// play again.

#include <cstdint>

#include "engine/string/String.h"

class SampleSlot;

struct Voice {
    std::int32_t ownerKey = 0;
    /// Index of the slot the voice plays on, -1 when none.
    std::int32_t sampleIndex = -1;
    SampleSlot* sample = nullptr;
    bool positional = false;
    float position[3] = {0, 0, 0};
    /// Kept as the caller gave it; playback does not use it.
    float velocity[3] = {0, 0, 0};
    float distance = 0;
    float minDistance = 0;
    float maxDistance = 0;
    std::int32_t soundClass = 0;
    /// The class volume at the time of the request.
    std::int32_t baseVolume = 0;
    std::int32_t volume = 0;
    /// 0..127, 64 in the centre.
    float pan = 64.0f;
    bool loop = false;
    bool playing = false;
    /// Stereo: played on a plain sample even when positional.
    bool forced2D = false;
    /// On a plain sample: the manager works out a positional voice's volume and pan.
    bool onSoftSample = false;
    String fileName;
};
