#pragma once
// One sample of the sound layer owned by the sound manager's plain or
// positional pool: the sound it plays (held), its class and the last volume
// and position set.

#include <cstdint>
#include <memory>

#include "engine/object/Ref.h"
#include "engine/sound/Sound.h"

namespace platform {
class SoundDriver;
}

class SampleSlot {
public:
    ~SampleSlot();
    SampleSlot(const SampleSlot&) = delete;
    SampleSlot& operator=(const SampleSlot&) = delete;

    /// A plain slot at the pool index, or null when the driver has no sample left.
    static std::unique_ptr<SampleSlot> create2D(std::int32_t index, platform::SoundDriver* driver);
    /// A positional slot; null without an open provider or a sample left.
    static std::unique_ptr<SampleSlot> create3D(std::int32_t index, platform::SoundDriver* driver);

    /// Releases the sound and the sample; the slot is inert afterwards.
    void release();
    /// Back to a fresh sample with no data (the sound stays held).
    void initSample();
    /// Holds the sound and hands its playable data (decoded when not PCM) to
    /// the sample with its type hint; false when the sound has none or the
    /// layer refuses it.
    bool attach(const Ref<Sound>& sound);
    /// Starts the sample; its end notice will carry generation().
    void start();
    /// Releases the sound and ends the sample (a positional one stops following the listener).
    void stop();
    void setVolume(std::int32_t volume);
    /// Plain slots only.
    void setPan(std::int32_t pan);
    /// Stores the position; positional slots pass it on. The velocity is not used.
    void setPosition(const float position[3], const float velocity[3]);
    void setRate(std::int32_t rate);
    /// Forever when true, once when false.
    void setLoop(bool loop);
    /// Positional slots only: max, then min.
    void setDistances(float maxDistance, float minDistance);
    void setAutoUpdate(bool on);
    /// 2 done, 4 playing; 0 without a sample.
    std::int32_t status() const;

    std::int32_t index() const { return index_; }
    bool positional() const { return positional_; }
    std::int32_t soundClass() const { return soundClass_; }
    void setSoundClass(std::int32_t soundClass) { soundClass_ = soundClass; }
    std::int32_t volume() const { return volume_; }
    const float* position() const { return position_; }
    Sound* sound() const { return sound_.get(); }
    /// The sound layer's handle, -1 once released.
    int handle() const { return handle_; }
    /// The generation of the last start.
    std::uint32_t generation() const { return generation_; }

private:
    SampleSlot(std::int32_t index, bool positional, int handle, platform::SoundDriver* driver);

    std::int32_t index_;
    std::int32_t soundClass_ = -1;
    std::int32_t volume_ = 0;
    float position_[3] = {0, 0, 0};
    Ref<Sound> sound_;
    bool positional_;
    int handle_;
    platform::SoundDriver* driver_;
    std::uint32_t generation_ = 0;
};
