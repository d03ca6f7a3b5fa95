/*
 * Ties one driver sample to an owner: the create functions allocate the handle, the setters pass
 * values on to it, and release gives it back. A handle of -1 marks a released slot; driver calls
 * are skipped for it, while volume, position and an attached sound are still stored. A sound is
 * attached before start and held while it plays. The destructor calls the driver, so the driver
 * must outlive its slots.
 */
#include "engine/sound/SampleSlot.h"

#include <string>

#include "platform/sound/Sound.h"

SampleSlot::SampleSlot(std::int32_t index, bool positional, int handle, platform::SoundDriver* driver)
    : index_(index), positional_(positional), handle_(handle), driver_(driver) {}

SampleSlot::~SampleSlot() { release(); }

std::unique_ptr<SampleSlot> SampleSlot::create2D(std::int32_t index, platform::SoundDriver* driver) {
    if (driver == nullptr) return nullptr;
    const int handle = driver->allocateSample(platform::SoundChannelKind::Plain);
    if (handle < 0) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SampleSlot> slot(new SampleSlot(index, false, handle, driver));
    driver->initSample(handle);
    return slot;
}

std::unique_ptr<SampleSlot> SampleSlot::create3D(std::int32_t index, platform::SoundDriver* driver) {
    if (driver == nullptr) return nullptr;
    const int handle = driver->allocateSample(platform::SoundChannelKind::Positional);
    if (handle < 0) return nullptr;
    return std::unique_ptr<SampleSlot>(new SampleSlot(index, true, handle, driver));
}

void SampleSlot::release() {
    sound_.reset();
    if (handle_ >= 0) driver_->releaseSample(handle_);
    // Makes a second release harmless, such as the destructor's after an explicit one.
    handle_ = -1;
}

void SampleSlot::initSample() {
    if (handle_ >= 0) driver_->initSample(handle_);
}

bool SampleSlot::attach(const Ref<Sound>& sound) {
    sound_ = sound;
    // A false answer still leaves the new sound held, and the previous one has been let go.
    if (handle_ < 0 || !sound_ || sound_->data() == nullptr || sound_->playableData() == nullptr) return false;
    const String suffix = sound_->playableSuffix();
    return driver_->setSampleFile(handle_, sound_->playableData(), sound_->playableSize(),
                                  std::string(suffix.c_str(), suffix.length()));
}

void SampleSlot::start() {
    if (handle_ >= 0) generation_ = driver_->startSample(handle_);
}

void SampleSlot::stop() {
    if (handle_ >= 0) {
        driver_->endSample(handle_);
        if (positional_) driver_->setSampleAutoUpdate(handle_, false);
    }
    // After the end: the layer must not be left playing freed bytes.
    sound_.reset();
}

void SampleSlot::setVolume(std::int32_t volume) {
    volume_ = volume;
    if (handle_ >= 0) driver_->setSampleVolume(handle_, volume);
}

void SampleSlot::setPan(std::int32_t pan) {
    if (handle_ >= 0 && !positional_) driver_->setSamplePan(handle_, pan);
}

void SampleSlot::setPosition(const float position[3], const float*) {
    // Stored for plain and released slots too, so position() answers the last value set.
    for (int i = 0; i < 3; ++i) position_[i] = position[i];
    if (handle_ >= 0 && positional_) driver_->setSamplePosition(handle_, position[0], position[1], position[2]);
}

void SampleSlot::setRate(std::int32_t rate) {
    if (handle_ >= 0) driver_->setSamplePlaybackRate(handle_, rate);
}

void SampleSlot::setLoop(bool loop) {
    // The driver's loop count is 0 for endless and 1 for a single pass.
    if (handle_ >= 0) driver_->setSampleLoopCount(handle_, loop ? 0 : 1);
}

void SampleSlot::setDistances(float maxDistance, float minDistance) {
    if (handle_ >= 0 && positional_) driver_->setSampleDistances(handle_, maxDistance, minDistance);
}

void SampleSlot::setAutoUpdate(bool on) {
    if (handle_ >= 0 && positional_) driver_->setSampleAutoUpdate(handle_, on);
}

// The 0 keeps a released slot distinct from done and playing.
std::int32_t SampleSlot::status() const { return handle_ >= 0 ? driver_->sampleStatus(handle_) : 0; }
