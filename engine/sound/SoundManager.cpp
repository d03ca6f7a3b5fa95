/*
 * Runs the sound driver and the voices played on it. init opens a device, fills the plain sample
 * pool, probes the positional providers and registers for polling; processEvents then applies end
 * notices, music steps and the timed 3D update. A voice is a record under an owner key that
 * points, while it plays, at a slot owned by one of the pools. Because those pointers are raw,
 * voices must be detached before a slot is deleted, and slots go before the driver they were
 * created with. The volume, pan and position setters write the record first and the slot only
 * while the voice plays.
 */
#include "engine/sound/SoundManager.h"

#include <algorithm>
#include <ctime>

#include "engine/log/MessageLog.h"
#include "engine/math/Random.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/report/LogStream.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManagerReport.h"
#include "engine/time/Clock.h"
#include "platform/sound/Sound.h"

namespace {

constexpr const char* kNoProvider = "No 3D Sound";
/// At most this many positional providers are numbered.
constexpr std::size_t kMaxProviders = 31;

std::int32_t clampVolume(std::int32_t volume) { return std::clamp(volume, 0, 100); }

bool equalIgnoringCase(const String& a, const String& b) {
    if (a.length() != b.length()) return false;
    for (std::uint32_t i = 0; i < a.length(); ++i) {
        // std::tolower is undefined for negative values, so bytes above 127 must become unsigned
        // first.
        const auto x = static_cast<unsigned char>(a.c_str()[i]);
        const auto y = static_cast<unsigned char>(b.c_str()[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

}  // namespace

// The start time goes through one step of the same generator that nextRandom uses, giving the
// first state.
SoundManager::SoundManager()
    : randomSeed_(static_cast<std::uint32_t>(std::time(nullptr)) * 214013u + 2531011u),
      musicFolder_("music"),
      mp3Folder_("music/custom") {
    musicLevel_ = musicVolume_;
}

// Voices point at slots and slots were created with the driver, so they are released in that order
// and the driver last.
SoundManager::~SoundManager() {
    voices_.clear();
    samples3D_.clear();
    samples2D_.clear();
    driver_.reset();
}

String SoundManager::className() const { return String("SoundManager"); }

// The state wraps modulo 2^32 and the draw is its bits 16 to 30, so 0 to 32767. From a state of 0
// the next state is 2531011 and the draw is 38.
std::int32_t SoundManager::nextRandom() {
    randomSeed_ = randomSeed_ * 214013u + 2531011u;
    return static_cast<std::int32_t>((randomSeed_ >> 16) & 0x7fff);
}

float SoundManager::randomRange(float lo, float hi) {
    return lo + static_cast<float>(nextRandom()) * Random::kUnitScale * (hi - lo);
}

// Class 1 follows the speech volume; any other value follows the effects volume.
std::int32_t SoundManager::classVolume(std::int32_t soundClass) const {
    return soundClass == 1 ? speechVolume_ : sfxVolume_;
}

bool SoundManager::init() {
    // A repeated init changes nothing, so the pools are not filled twice and the device is not
    // registered twice.
    if (driver_) return true;
    openProvider_ = 0;
    listener_[0] = listener_[1] = listener_[2] = 0;
    next3DUpdate_ = 0;
    const platform::SoundBackend backend = platform::soundBackend();
    if (platform::listSoundDevices(backend).empty()) {
        keepLibraryMessages();
        reportWarning(soundmanager::kReportSource, 180, "Sound Init Failed");
        saySoundIsOff();
        return false;
    }
    openDriver();
    // This comes before the driver check so that the libraries' messages reach the log when
    // opening failed too.
    keepLibraryMessages();
    if (!driver_) {
        reportWarning(soundmanager::kReportSource, 215, "Digital Driver Init Failed");
        saySoundIsOff();
        return false;
    }
    for (std::int32_t i = 0; i < kMaxSamples; ++i) {
        std::unique_ptr<SampleSlot> slot = SampleSlot::create2D(i, driver_.get());
        // The first refusal ends the loop, so the pool may hold fewer than kMaxSamples slots, and
        // each slot's index equals its place in the vector.
        if (!slot) break;
        samples2D_.push_back(std::move(slot));
    }
    enumerate3DProviders();
    // A missing positional provider is only a warning: init still succeeds and the plain samples
    // can be used.
    if (!open3DProvider(find3DProvider(platform::kSoftwareProviderName))) {
        reportWarning(soundmanager::kReportSource, 236, "Could not find miles on startup");
    }
    eventManager().addDevice(this);
    registered_ = true;
    return true;
}

std::vector<String> SoundManager::listOutputDevices() const {
    std::vector<String> names;
    const std::vector<platform::SoundDeviceInfo> devices = platform::listSoundDevices(platform::soundBackend());
    // The first is the system's default, which the options offer under a name of their own.
    for (std::size_t i = 1; i < devices.size(); ++i) names.push_back(String(devices[i].name.c_str()));
    return names;
}

bool SoundManager::openChosenDevice() {
    // Settings written before devices could be chosen hold the provider's name here.
    if (outputDevice_.empty() || equalIgnoringCase(outputDevice_, String(platform::kSoftwareProviderName))) {
        return false;
    }
    const platform::SoundBackend backend = platform::soundBackend();
    const std::vector<platform::SoundDeviceInfo> devices = platform::listSoundDevices(backend);
    // Entry 0 is the system default, so a search by name starts at 1. The list position is also
    // the number openSoundDriver takes.
    for (std::size_t i = 1; i < devices.size(); ++i) {
        if (devices[i].name != outputDevice_.c_str()) continue;
        driver_ = platform::openSoundDriver(backend, static_cast<int>(i));
        if (driver_) return true;
        reportWarning(soundmanager::kReportSource, 196,
                      "Sound device %s could not be opened; the default output is used", outputDevice_.c_str());
        return false;
    }
    reportWarning(soundmanager::kReportSource, 195, "Sound device %s is not there; the default output is used",
                  outputDevice_.c_str());
    return false;
}

/// The chosen device; else the default device; when it is missing or
/// emulated, the first other device that opens; as a last resort the default
/// one, emulated or not.
void SoundManager::openDriver() {
    if (openChosenDevice()) return;
    const platform::SoundBackend backend = platform::soundBackend();
    driver_ = platform::openSoundDriver(backend, 0);
    if (!driver_) {
        reportWarning(soundmanager::kReportSource, 190, "Initial Digital Driver Init Failed");
    } else if (driver_->description().find("Emulated") != std::string::npos) {
        driver_.reset();
    }
    if (!driver_) {
        const std::vector<platform::SoundDeviceInfo> devices = platform::listSoundDevices(backend);
        for (std::size_t i = 1; i < devices.size() && !driver_; ++i) {
            if (devices[i].emulated) {
                reportWarning(soundmanager::kReportSource, 205, "Emulated Sound Device");
                continue;
            }
            driver_ = platform::openSoundDriver(backend, static_cast<int>(i));
            if (!driver_) reportWarning(soundmanager::kReportSource, 200, "DirectSoundCreate failed");
        }
    }
    if (!driver_) driver_ = platform::openSoundDriver(backend, 0);
}

void SoundManager::keepLibraryMessages() {
    // Each line gets its own line break, since the library messages are added to the log one by
    // one.
    for (const std::string& line : platform::takeSoundLibraryMessages()) addLogMessage(String(line.c_str()) + "\n");
}

void SoundManager::saySoundIsOff() {
    const std::string why = platform::soundOpenFailure();
    logStreamWrite(
        ("Sound is off: " + (why.empty() ? std::string("no sound device could be opened") : why) + "\n").c_str());
}

void SoundManager::enumerate3DProviders() {
    // The two lists run in parallel, and entry 0 with number 0 stands for no provider.
    providerNames_.assign(1, String(kNoProvider));
    providerNumbers_.assign(1, 0);
    const std::vector<std::string> names = driver_->providerNames();
    // Each provider is opened only as a probe and closed at once. Numbers start at 1: if the
    // second of three names does not open, providerNumbers_ becomes 0, 1, 3, so a list position
    // and a provider number can differ.
    for (std::size_t i = 0; i < names.size() && i < kMaxProviders; ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        // A provider that cannot open is skipped but keeps its number.
        if (!driver_->openProvider(number)) continue;
        driver_->closeProvider();
        providerNames_.push_back(String(names[i].c_str()));
        providerNumbers_.push_back(number);
    }
}

void SoundManager::uninit() {
    // The modes end with the program's sound, started or not.
    menuMusic_ = false;
    worldMapMusic_ = false;
    // registered_ is set only at the end of a successful init, so a manager that never started is
    // not removed from the event manager.
    if (registered_) eventManager().removeDevice(this);
    registered_ = false;
    if (!driver_) return;
    driver_->closeStream();
    stopAll();
    close3DProvider();
    samples2D_.clear();
    voices_.clear();
    driver_.reset();
    // Forgetting a handle still on loan lets lendSample lend again after the next init.
    lentSample_ = -1;
}

bool SoundManager::processEvents() {
    static Profile section("SoundManager::processEvents");
    ProfileScope scope(&section);
    if (!driver_) return false;
    // Notices come first, so the music steps and the 3D update no longer see ended voices as
    // playing.
    applyEndNotices();
    musicSteps();
    const std::int64_t now = currentTimeMs();
    if (now >= next3DUpdate_) {
        // The next time counts from now, so after a long frame there is one update and not a burst
        // of late ones.
        next3DUpdate_ = now + 1000;
        update3D(listener_[0], listener_[1], listener_[2]);
    }
    return false;
}

void SoundManager::applyEndNotices() {
    std::vector<platform::SoundEndNotice> notices;
    driver_->takeEndNotices(notices);
    for (const platform::SoundEndNotice& notice : notices) {
        if (notice.kind == platform::SoundChannelKind::Stream) {
            applyStreamEnd();
            continue;
        }
        // Handles are compared only within the pool that the notice's kind names.
        const auto& pool = notice.kind == platform::SoundChannelKind::Plain ? samples2D_ : samples3D_;
        for (const auto& slot : pool) {
            // A notice from before the slot's latest start tells nothing new.
            if (slot->handle() != notice.sample || slot->generation() != notice.generation) continue;
            slot->setSoundClass(-1);
            if (slot->positional()) slot->setAutoUpdate(false);
            finishVoicesOn(slot.get());
        }
    }
}

// This only detaches: the slot is not stopped, and the record stays in the list with its key,
// volume and position.
void SoundManager::finishVoicesOn(const SampleSlot* slot) {
    for (Voice& voice : voices_) {
        if (voice.sample != slot || voice.sampleIndex != slot->index()) continue;
        voice.playing = false;
        voice.sampleIndex = -1;
        voice.sample = nullptr;
    }
}

// Key 0 belongs to nobody and is never found. The returned pointer survives the adding or removal
// of other voices, because a list does not move its elements.
Voice* SoundManager::find(std::int32_t owner) {
    if (owner == 0) return nullptr;
    for (Voice& voice : voices_) {
        if (voice.ownerKey == owner) return &voice;
    }
    return nullptr;
}

// find itself only reads, so casting const away changes nothing, and the result is const again.
const Voice* SoundManager::findVoice(std::int32_t owner) const { return const_cast<SoundManager*>(this)->find(owner); }

// The slot must be stopped before the pointer to it is dropped. A voice that has already ended has
// no slot, so only its fields are cleared.
void SoundManager::stopVoice(Voice& voice) {
    if (voice.playing && voice.sample != nullptr) voice.sample->stop();
    voice.playing = false;
    voice.sampleIndex = -1;
    voice.sample = nullptr;
}

void SoundManager::stop(std::int32_t owner) {
    if (!driver_) return;
    if (Voice* voice = find(owner); voice != nullptr && voice->playing) stopVoice(*voice);
}

// Unlike stop, this also removes the record, and it works without a driver. It returns right after
// the erase because the iterator is no longer valid for the loop's step.
void SoundManager::freeVoice(std::int32_t owner) {
    if (owner == 0) return;
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->ownerKey != owner) continue;
        stopVoice(*it);
        voices_.erase(it);
        return;
    }
}

bool SoundManager::isPlaying(std::int32_t owner) const {
    if (!driver_) return false;
    const Voice* voice = findVoice(owner);
    return voice != nullptr && voice->playing;
}

void SoundManager::setVolume(std::int32_t owner, std::int32_t percent) {
    if (!driver_) return;
    Voice* voice = find(owner);
    if (voice == nullptr) return;
    // The product is truncated, not rounded, and 0.01f lies slightly below 0.01: 100 percent of a
    // class volume of 100 gives 99.99..., which is stored as 99.
    voice->volume = static_cast<std::int32_t>(percent * (classVolume(voice->soundClass) * static_cast<double>(0.01f)));
    if (voice->playing && voice->sample != nullptr) voice->sample->setVolume(voice->volume);
}

void SoundManager::setPosition3D(std::int32_t owner, const float position[3], const float velocity[3]) {
    if (!driver_) return;
    Voice* voice = find(owner);
    if (voice == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        voice->position[i] = position[i];
        voice->velocity[i] = velocity[i];
    }
    if (voice->playing && voice->sample != nullptr) voice->sample->setPosition(position, velocity);
}

// The rate is not kept in the record, so the call has no effect on a voice that is not playing.
void SoundManager::setRate(std::int32_t owner, std::int32_t rate) {
    if (!driver_) return;
    if (Voice* voice = find(owner); voice != nullptr && voice->playing && voice->sample != nullptr) {
        voice->sample->setRate(rate);
    }
}

void SoundManager::setPan(std::int32_t owner, std::int32_t pan) {
    if (!driver_) return;
    Voice* voice = find(owner);
    if (voice == nullptr) return;
    voice->pan = static_cast<float>(pan);
    if (voice->playing && voice->sample != nullptr) voice->sample->setPan(pan);
}

// The maximum comes first here, while play3D takes the minimum first; both are floats, so the
// compiler will not notice a swap.
void SoundManager::setDistances(std::int32_t owner, float maxDistance, float minDistance) {
    if (!driver_) return;
    Voice* voice = find(owner);
    if (voice == nullptr) return;
    voice->maxDistance = maxDistance;
    voice->minDistance = minDistance;
    // A voice with onSoftSample set keeps the new distances in its record only; its slot is not
    // told.
    if (voice->playing && voice->sample != nullptr && !voice->onSoftSample) {
        voice->sample->setDistances(maxDistance, minDistance);
    }
}

void SoundManager::setLoop(std::int32_t owner, bool loop) {
    if (!driver_) return;
    Voice* voice = find(owner);
    if (voice == nullptr) return;
    voice->loop = loop;
    if (voice->playing && voice->sample != nullptr) voice->sample->setLoop(loop);
}

void SoundManager::restartVoice(std::int32_t owner) {
    if (!driver_) return;
    if (Voice* voice = find(owner)) restart(*voice);
}

void SoundManager::stopAllVoices() {
    // Clearing the list alone would leave the slots sounding with no voice to stop them.
    for (Voice& voice : voices_) stopVoice(voice);
    voices_.clear();
}

void SoundManager::stopAll() {
    stopAllVoices();
    // The slots are stopped again directly, which also reaches a sample that no voice points at.
    for (const auto& slot : samples2D_) slot->stop();
    for (const auto& slot : samples3D_) slot->stop();
    setMusicActive(false);
}

int SoundManager::lendSample() {
    if (!driver_ || samples2D_.empty() || lentSample_ >= 0) return -1;
    // Voices on the slot must lose their pointer before the slot is deleted. Taking the last one
    // keeps the other indexes equal to their places: of 15 slots, 0 to 13 remain.
    finishVoicesOn(samples2D_.back().get());
    samples2D_.pop_back();
    lentSample_ = driver_->allocateSample(platform::SoundChannelKind::Plain);
    if (lentSample_ >= 0) driver_->initSample(lentSample_);
    return lentSample_;
}

// Only the handle now on loan is accepted. It is released before create2D asks the driver for a
// sample, and the new slot takes the next free index, 14 after a full pool of 15. If that fails,
// the pool stays one slot smaller.
void SoundManager::takeBackSample(int handle) {
    if (!driver_ || handle < 0 || handle != lentSample_) return;
    driver_->releaseSample(handle);
    lentSample_ = -1;
    if (std::unique_ptr<SampleSlot> slot =
            SampleSlot::create2D(static_cast<std::int32_t>(samples2D_.size()), driver_.get()))
        samples2D_.push_back(std::move(slot));
}

// Pausing drops every voice record, so unpausing brings back only the music; other sounds must be
// played anew by their owners.
void SoundManager::setPaused(bool paused) {
    if (paused)
        stopAll();
    else
        setMusicActive(true);
}

// Only the stored level changes here; nothing is sent to voices that are already playing.
void SoundManager::setSfxVolume(std::int32_t volume) { sfxVolume_ = clampVolume(volume); }
void SoundManager::setSpeechVolume(std::int32_t volume) { speechVolume_ = clampVolume(volume); }

void SoundManager::setMasterVolume(std::int32_t volume) {
    const std::int32_t old = masterVolume_;
    masterVolume_ = clampVolume(volume);
    if (!driver_) return;
    // Zero stops the sounds instead of muting them. Music resumes only when the volume leaves
    // zero: 0 to 40 resumes it, 40 to 60 only passes on the new level.
    if (masterVolume_ == 0)
        stopAll();
    else if (old == 0)
        resumeMusic();
    driver_->setMasterVolume(masterVolume_);
}

void SoundManager::setListenerPosition(float x, float y, float z) {
    update3D(x, y, z);
    if (driver_ && openProvider_ != 0) {
        const float position[3] = {x, y, z};
        // The orientation is fixed; only the position follows the listener.
        const float facing[3] = {1, -1, 1};
        const float up[3] = {1, 1, 1};
        driver_->setListener(position, facing, up);
    }
    // Kept for the timed update in processEvents and for open3DProvider, which gives the position
    // to a newly opened provider.
    listener_[0] = x;
    listener_[1] = y;
    listener_[2] = z;
}

// Returns the provider's number, not its place in the list. The -1 for an unknown name can go
// straight to open3DProvider, which opens nothing for it.
std::int32_t SoundManager::find3DProvider(const String& name) const {
    for (std::size_t i = 0; i < providerNames_.size(); ++i) {
        if (equalIgnoringCase(providerNames_[i], name)) return providerNumbers_[i];
    }
    return -1;
}

bool SoundManager::open3DProvider(std::int32_t number) {
    close3DProvider();
    // The old provider is already closed at this point, so 0 or a negative number switches
    // positional sound off and returns false.
    if (number < 1 || !driver_) return false;
    if (!driver_->openProvider(number)) {
        close3DProvider();
        reportWarning(soundmanager::kReportSource, 330, "%s", driver_->lastError().c_str());
        return false;
    }
    // This must be set before setListenerPosition below, which tells the driver nothing while the
    // number is 0.
    openProvider_ = number;
    for (std::int32_t i = 0; i < kMaxSamples; ++i) {
        std::unique_ptr<SampleSlot> slot = SampleSlot::create3D(i, driver_.get());
        if (!slot) break;
        samples3D_.push_back(std::move(slot));
    }
    setListenerPosition(listener_[0], listener_[1], listener_[2]);
    if (samples3D_.empty()) {
        close3DProvider();
        reportWarning(soundmanager::kReportSource, 345, "no 3d samples allocated");
        return false;
    }
    return true;
}

// Every playing voice is stopped, those on plain samples included. The slots are detached and
// deleted before the provider closes, and with no provider open the driver is not called, so a
// repeated call does no harm.
void SoundManager::close3DProvider() {
    for (Voice& voice : voices_) {
        if (voice.playing) stopVoice(voice);
    }
    for (const auto& slot : samples3D_) {
        finishVoicesOn(slot.get());
        slot->stop();
    }
    samples3D_.clear();
    if (driver_ && openProvider_ != 0) driver_->closeProvider();
    openProvider_ = 0;
}

// Turns the provider's number into its place in the name list: with numbers 0, 1, 3 and provider 3
// open, the result is 2. A number not in the list is returned unchanged.
std::int32_t SoundManager::getOpenProviderIndex() const {
    const auto found = std::find(providerNumbers_.begin(), providerNumbers_.end(), openProvider_);
    return found == providerNumbers_.end() ? openProvider_
                                           : static_cast<std::int32_t>(found - providerNumbers_.begin());
}

void SoundManager::setStartsForTests(bool starts) {
    // The settings are read, changed in one field and written back, so the others keep their
    // values.
    platform::HeadlessSound::Settings settings = platform::headlessSound().settings();
    settings.available = starts;
    platform::headlessSound().setSettings(settings);
}

void SoundManager::resetForTests() {
    // uninit comes first so that the voices, slots and driver are gone before the headless backend
    // is reset and the cache emptied.
    uninit();
    platform::headlessSound().reset();
    soundCache().clear();
    menuMusic_ = worldMapMusic_ = false;
    nextMusicRestart_ = 0;
    musicWanted_ = true;
    streamEnded_ = false;
    nextRandomTry_ = 0;
    next3DUpdate_ = 0;
    randomMp3_ = false;
    musicFolder_ = String("music");
    mp3Folder_ = String("music/custom");
    queuedTrack_ = String();
    queuedLoops_ = 1;
    musicVolume_ = speechVolume_ = sfxVolume_ = masterVolume_ = 100;
    musicLevel_ = musicVolume_;
    musicFade_ = 0;
    trackToggle_ = false;
    musicEnabled_ = true;
    soundWarnings_ = false;
    openProvider_ = 0;
    providerNames_.clear();
    providerNumbers_.clear();
    outputDevice_ = String();
}

SoundManager& soundManager() {
    // Constructed on the first call, so code that runs during static initialisation can use it
    // too.
    static SoundManager manager;
    return manager;
}
