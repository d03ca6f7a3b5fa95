#pragma once
// The sound manager: starts and stops the sound library, keeps the music
// switches and volumes, and is polled every frame as an event device. No
// sound backend exists yet: starting always fails, and the program runs
// silent (tests can let it start).

#include <cstdint>

#include "engine/event/EventManager.h"
#include "engine/string/String.h"

class SoundManager : public EventDevice {
public:
    /// A static object: the reference it starts with is never released, so
    /// the event manager's releases never delete it.
    SoundManager() = default;

    String className() const override;

    /// Starts the sound library and joins the event manager's devices;
    /// false when sound cannot be started.
    bool init();
    /// Leaves the event manager's devices and shuts the sound library down.
    void uninit();
    bool isStarted() const { return started_; }

    /// Produces the end-of-sound notes of the frame; true when there were any.
    bool processEvents() override;

    /// Switches the looping front-end music on or off.
    void setMenuMusic(bool on);
    bool menuMusic() const { return menuMusic_; }
    /// Stops the music stream, at once unless fading.
    void stopMusic(bool fade);
    /// Stops every playing sample and frees the list of playing sounds (the
    /// end of a mission). Answers how many were stopped.
    std::int32_t stopAllSamples();

    /// The positional-audio provider of that name, or -1.
    std::int32_t find3DProvider(const String& name) const;
    void open3DProvider(std::int32_t provider);
    std::int32_t open3DProviderId() const { return provider3D_; }

    void setRandomMp3(bool on) { randomMp3_ = on; }
    bool randomMp3() const { return randomMp3_; }
    void setMp3Folder(const String& folder) { mp3Folder_ = folder; }
    const String& mp3Folder() const { return mp3Folder_; }

    /// Volumes from 0 to 100; values outside are clamped.
    void setMusicVolume(std::int32_t volume);
    void setSfxVolume(std::int32_t volume);
    void setMasterVolume(std::int32_t volume);
    void setSpeechVolume(std::int32_t volume);
    std::int32_t musicVolume() const { return musicVolume_; }
    std::int32_t sfxVolume() const { return sfxVolume_; }
    std::int32_t masterVolume() const { return masterVolume_; }
    std::int32_t speechVolume() const { return speechVolume_; }

    /// Lets init succeed without a backend (tests of the sound-on path).
    void setStartsForTests(bool starts) { startsForTests_ = starts; }
    void resetForTests();

private:
    bool started_ = false;
    bool startsForTests_ = false;
    bool menuMusic_ = false;
    bool randomMp3_ = false;
    String mp3Folder_;
    std::int32_t provider3D_ = -1;
    std::int32_t musicVolume_ = 100;
    std::int32_t sfxVolume_ = 100;
    std::int32_t masterVolume_ = 100;
    std::int32_t speechVolume_ = 100;
};

/// The one sound manager.
SoundManager& soundManager();
