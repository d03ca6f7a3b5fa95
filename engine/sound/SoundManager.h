#pragma once
// The sound manager: the one sound system of the program. It opens the sound
// layer's driver, keeps a pool of plain samples and, while the positional
// provider is open, one of positional samples, and plays voices: one per
// owner key (-1 interface, -2 ambient overlay, 77777 speech, an entity's
// index; 0 is nobody), each with a sound class 0..8 that chooses its volume
// group and distance preset. Positional voices are attenuated and panned
// against the listener once a second. It also plays the music stream. Polled
// once a frame as an event device; the sound layer's end notices are applied
// there. Without a driver (sound off) every operation does nothing.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/object/Ref.h"
#include "engine/sound/SampleSlot.h"
#include "engine/sound/Voice.h"
#include "engine/string/String.h"

namespace platform {
class SoundDriver;
}
class SoundCache;

class SoundManager : public EventDevice {
public:
    static constexpr std::int32_t kMaxSamples = 15;
    static constexpr std::int32_t kSpeechKey = 77777;

    /// A static object: the reference it starts with is never released, so
    /// the event manager's releases never delete it.
    SoundManager();
    ~SoundManager() override;

    String className() const override;

    /// Opens the driver, the plain samples and the positional provider and
    /// joins the event manager's devices; false when sound cannot start.
    bool init();
    /// Leaves the event manager and releases the stream, samples and driver.
    void uninit();
    bool isStarted() const { return driver_ != nullptr; }
    /// The output device init opens, by the name the sound layer lists it
    /// under; empty (or the settings' old provider name) for the system's
    /// default. A device that is gone falls back to the default with a warning.
    void setOutputDevice(const String& name) { outputDevice_ = name; }
    const String& outputDevice() const { return outputDevice_; }
    /// The output devices the sound layer reports besides the system's default.
    std::vector<String> listOutputDevices() const;
    /// The sound layer's driver, null when sound is off.
    platform::SoundDriver* getDriver() const { return driver_.get(); }

    /// Applies the end notices, runs the music steps and, once a second, the
    /// positional update. Always false.
    bool processEvents() override;

    // Voices.
    void play(std::int32_t owner, const String& name, bool loop, std::int32_t soundClass);
    void play3D(std::int32_t owner, const String& name, const float position[3], const float velocity[3],
                float minDistance, float maxDistance, bool loop, std::int32_t soundClass);
    /// Stops the key's voice; its record stays (a looping positional one may restart).
    void stop(std::int32_t owner);
    void freeVoice(std::int32_t owner);
    bool isPlaying(std::int32_t owner) const;
    /// Volume as a percentage of the class volume.
    void setVolume(std::int32_t owner, std::int32_t percent);
    void setPosition3D(std::int32_t owner, const float position[3], const float velocity[3]);
    void setRate(std::int32_t owner, std::int32_t rate);
    void setPan(std::int32_t owner, std::int32_t pan);
    void setDistances(std::int32_t owner, float maxDistance, float minDistance);
    void setLoop(std::int32_t owner, bool loop);
    void restartVoice(std::int32_t owner);
    void stopAllVoices();
    /// Every voice and sample, and the music with a fade.
    void stopAll();
    void setPaused(bool paused);
    /// Hands the driver's handle of the last 2D sample to a player outside
    /// the voices (a movie's sound): its slot and any voice on it go. -1
    /// when no sample is left. At most one is out at a time.
    int lendSample();
    /// Takes the lent sample back (released by the driver) as a slot again.
    void takeBackSample(int handle);
    /// The handle out on loan; -1 when none.
    int lentSample() const { return lentSample_; }

    // Volumes 0..100, clamped.
    void setSfxVolume(std::int32_t volume);
    std::int32_t getSfxVolume() const { return sfxVolume_; }
    void setSpeechVolume(std::int32_t volume);
    std::int32_t getSpeechVolume() const { return speechVolume_; }
    void setMasterVolume(std::int32_t volume);
    std::int32_t getMasterVolume() const { return masterVolume_; }

    void setListenerPosition(float x, float y, float z);
    const float* listener() const { return listener_; }

    // Positional providers: number 0 is "No 3D Sound".
    std::int32_t find3DProvider(const String& name) const;
    bool open3DProvider(std::int32_t number);
    void close3DProvider();
    std::vector<String> getProviderNames() const { return providerNames_; }
    std::int32_t getOpenProviderIndex() const;
    std::int32_t open3DProviderId() const { return openProvider_; }

    // Music.
    void playMusic(const String& track, std::int32_t loops, std::int32_t startMs);
    void stopMusic(bool fade);
    void resumeMusic();
    void setMusicActive(bool active);
    bool isMusicPlaying() const;
    std::int32_t getMusicPosition() const;
    void setMusicLevel(std::int32_t level);
    void setMusicVolume(std::int32_t volume);
    std::int32_t getMusicVolume() const { return musicVolume_; }
    void setMenuMusic(bool on);
    void setWorldMapMusic(bool on);
    void setRandomMp3(bool on) { randomMp3_ = on; }
    bool getRandomMp3() const { return randomMp3_; }
    /// Takes the folder only when it can be listed.
    void setMp3Folder(const String& folder);
    const String& getMp3Folder() const { return mp3Folder_; }

    // Switches of the program: music may start at all (-nomusic), missing
    // files are reported (-i).
    void setMusicEnabled(bool on) { musicEnabled_ = on; }
    bool musicEnabled() const { return musicEnabled_; }
    void setSoundWarnings(bool on) { soundWarnings_ = on; }

    // Short names the application and its tests use.
    bool menuMusic() const { return menuMusic_; }
    bool worldMapMusic() const { return worldMapMusic_; }
    bool musicWanted() const { return musicWanted_; }
    std::int32_t musicLevel() const { return musicLevel_; }
    std::int32_t musicFade() const { return musicFade_; }
    bool randomMp3() const { return randomMp3_; }
    const String& mp3Folder() const { return mp3Folder_; }
    std::int32_t musicVolume() const { return musicVolume_; }
    std::int32_t sfxVolume() const { return sfxVolume_; }
    std::int32_t masterVolume() const { return masterVolume_; }
    std::int32_t speechVolume() const { return speechVolume_; }

    /// The voice of a key (tests and the update), or null.
    const Voice* findVoice(std::int32_t owner) const;
    const std::list<Voice>& voices() const { return voices_; }
    const std::vector<std::unique_ptr<SampleSlot>>& samples2D() const { return samples2D_; }
    const std::vector<std::unique_ptr<SampleSlot>>& samples3D() const { return samples3D_; }

    /// The next 15-bit draw of the manager's own generator, which ambient
    /// sound and music use so that they never disturb the game's lockstep draws.
    std::int32_t drawRandom() { return nextRandom(); }
    /// lo + a draw scaled into [0, 1) times (hi - lo), as Random::range.
    float randomRange(float lo, float hi);
    /// The seed of the manager's own random numbers (tests).
    void setRandomSeedForTests(std::uint32_t seed) { randomSeed_ = seed; }
    /// Lets init open the recording backend (tests of the sound-on path).
    void setStartsForTests(bool starts);
    /// Back to the state of static construction; the sound cache is emptied.
    void resetForTests();

private:
    Voice* find(std::int32_t owner);
    std::int32_t classVolume(std::int32_t soundClass) const;
    std::int32_t nextRandom();

    void openDriver();
    /// Opens the chosen output device; false (with a warning) when it is not listed or will not open.
    bool openChosenDevice();
    /// What the sound libraries said while the driver opened goes to the message log, not the terminal.
    void keepLibraryMessages();
    /// One line on the log stream saying sound is off, and why.
    void saySoundIsOff();
    void enumerate3DProviders();
    void applyEndNotices();
    /// The voices on the slot lose it: it ended or was taken.
    void finishVoicesOn(const SampleSlot* slot);
    void stopVoice(Voice& voice);
    /// Stores a prepared record for its key, replacing (and stopping) the old one.
    void storeVoice(const Voice& prepared);
    void start2D(std::int32_t owner, const Ref<Sound>& sound, bool loop, std::int32_t soundClass);
    void start3D(std::int32_t owner, const Ref<Sound>& sound, const float position[3], float minDistance,
                 float maxDistance, bool loop, std::int32_t soundClass);
    void restart(Voice& voice);
    void update3D(float x, float y, float z);

    /// Turns one music mode (menu or world map) on or off; turning one on
    /// turns the other off and fades out a track of another mode.
    void setMusicMode(bool& mode, bool& otherMode, bool on);
    void musicSteps();
    void playRandomTrack();
    void applyStreamEnd();
    bool openTrack(const String& path);
    String trackPath(const String& folder, const String& name) const;

    // Music.
    bool menuMusic_ = false;
    bool worldMapMusic_ = false;
    std::int64_t nextMusicRestart_ = 0;
    bool musicWanted_ = true;
    bool streamEnded_ = false;
    /// After a random track failed to open, the next try waits until then.
    std::int64_t nextRandomTry_ = 0;
    std::int64_t next3DUpdate_ = 0;
    std::uint32_t randomSeed_ = 0;
    bool randomMp3_ = false;
    String musicFolder_;
    String mp3Folder_;
    String queuedTrack_;
    std::int32_t queuedLoops_ = 1;
    std::int32_t musicLevel_ = 100;
    std::int32_t musicFade_ = 0;
    std::int32_t musicVolume_ = 100;
    bool trackToggle_ = false;
    bool musicEnabled_ = true;
    bool soundWarnings_ = false;

    std::int32_t speechVolume_ = 100;
    std::int32_t sfxVolume_ = 100;
    std::int32_t masterVolume_ = 100;
    float listener_[3] = {0, 0, 0};
    std::int32_t openProvider_ = 0;
    std::vector<String> providerNames_;
    std::vector<std::int32_t> providerNumbers_;

    std::unique_ptr<platform::SoundDriver> driver_;
    std::list<Voice> voices_;
    std::vector<std::unique_ptr<SampleSlot>> samples2D_;
    std::vector<std::unique_ptr<SampleSlot>> samples3D_;
    int lentSample_ = -1;
    bool registered_ = false;
    String outputDevice_;
};

/// The one sound manager.
SoundManager& soundManager();
