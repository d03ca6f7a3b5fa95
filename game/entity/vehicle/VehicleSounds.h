#pragma once
// What the vehicle sounds ask of the sound system. The sound manager answers
// by default; tests put a recorder in its place.

#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/string/String.h"

class VehicleSoundOutput {
public:
    virtual ~VehicleSoundOutput() = default;
    /// A positional sample at zero velocity; the preset decides whether the distances count.
    virtual void play3D(std::int32_t owner, const String& name, const Vector3& position, float minDistance,
                        float maxDistance, bool loop, std::int32_t preset);
    virtual void stop(std::int32_t owner);
    virtual void freeVoice(std::int32_t owner);
    virtual bool isPlaying(std::int32_t owner);
    virtual void setPosition3D(std::int32_t owner, const Vector3& position);
    virtual void setVolume(std::int32_t owner, std::int32_t percent);
    virtual std::int32_t getSfxVolume();
};

/// Installing null restores the sound manager; answers the previous output.
VehicleSoundOutput* setVehicleSoundOutput(VehicleSoundOutput* output);
VehicleSoundOutput& vehicleSoundOutput();
