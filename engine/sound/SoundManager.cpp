#include "engine/sound/SoundManager.h"

#include <algorithm>

#include "engine/profile/Profile.h"

namespace {

std::int32_t clampVolume(std::int32_t volume) { return std::clamp(volume, 0, 100); }

}  // namespace

String SoundManager::className() const { return String("SoundManager"); }

bool SoundManager::init() {
    if (started_) return true;
    if (!startsForTests_) return false;
    started_ = true;
    eventManager().addDevice(this);
    return true;
}

void SoundManager::uninit() {
    if (!started_) return;
    eventManager().removeDevice(this);
    started_ = false;
    menuMusic_ = false;
}

bool SoundManager::processEvents() {
    static Profile section("SoundManager::processEvents");
    ProfileScope scope(&section);
    return false;
}

void SoundManager::setMenuMusic(bool on) { menuMusic_ = on; }

void SoundManager::stopMusic(bool) { menuMusic_ = false; }

// No sample plays without a sound backend.
std::int32_t SoundManager::stopAllSamples() { return 0; }

std::int32_t SoundManager::find3DProvider(const String&) const { return -1; }

void SoundManager::open3DProvider(std::int32_t provider) {
    if (started_) provider3D_ = provider;
}

void SoundManager::setMusicVolume(std::int32_t volume) { musicVolume_ = clampVolume(volume); }
void SoundManager::setSfxVolume(std::int32_t volume) { sfxVolume_ = clampVolume(volume); }
void SoundManager::setMasterVolume(std::int32_t volume) { masterVolume_ = clampVolume(volume); }
void SoundManager::setSpeechVolume(std::int32_t volume) { speechVolume_ = clampVolume(volume); }

void SoundManager::resetForTests() {
    if (started_) uninit();
    startsForTests_ = false;
    menuMusic_ = false;
    randomMp3_ = false;
    mp3Folder_ = String();
    provider3D_ = -1;
    musicVolume_ = sfxVolume_ = masterVolume_ = speechVolume_ = 100;
}

SoundManager& soundManager() {
    static SoundManager manager;
    return manager;
}
