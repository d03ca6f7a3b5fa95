#pragma once
// An ambient sound emitter: one or more files played looping or at random
// intervals, everywhere or positionally, only in a zone and at certain times
// of day, faded in and out as it is switched on and off. Stored as
// "<ambientSound>"; driven once per tick by the World. Every draw comes from
// the sound manager's own generator, never the World's, so ambient sound
// never disturbs the lockstep random sequence.

#include <cstdint>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class Dictionary;

/// What an emitter asks of the sound system; by default the sound manager.
class AmbientSoundOutput {
public:
    virtual ~AmbientSoundOutput() = default;
    virtual void play(std::int32_t owner, const String& file, bool loop, std::int32_t soundClass);
    virtual void play3D(std::int32_t owner, const String& file, const Vector3& position, float minDistance,
                        float maxDistance, bool loop, std::int32_t preset);
    virtual bool isPlaying(std::int32_t owner);
    virtual void stop(std::int32_t owner);
    virtual void setVolume(std::int32_t owner, std::int32_t percent);
    virtual void setPlaybackRate(std::int32_t owner, std::int32_t hertz);
    /// The next 15-bit draw of the sound generator.
    virtual std::int32_t drawRandom();
    virtual float randomRange(float lo, float hi);
    // The music stream, for the mission music controller.
    virtual void playMusic(const String& name, std::int32_t loopCount, std::int32_t startMs);
    virtual void stopMusic(bool fade);
    virtual bool isMusicPlaying();
    /// Milliseconds into the stream, -1 without one.
    virtual std::int32_t getMusicPosition();
    virtual bool isRandomMp3On();
    /// Off after -nomusic or when the sound system failed to start.
    virtual bool musicAvailable();
};

/// The output emitters use; installing null restores the sound manager. Answers the previous one.
AmbientSoundOutput* setAmbientSoundOutput(AmbientSoundOutput* output);
AmbientSoundOutput& ambientSoundOutput();

class AmbientSound {
public:
    static constexpr std::int32_t kVersion = 3;
    /// The base playback rate that pitch variation scales.
    static constexpr std::int32_t kBaseRate = 22050;
    /// The most files or override zones a stored emitter may name.
    static constexpr std::uint32_t kMaxListCount = 1u << 16;
    enum FadeState : std::int32_t { Steady = 0, FadingIn = 1, FadingOut = 2 };

    AmbientSound() = default;

    /// Fills the emitter from the mission sound table's keys "<name>_...";
    /// false when it ends up without files.
    bool parse(const String& emitterName, const Dictionary& table);
    void setTimeOfDay(std::int32_t timeClass);
    /// The listener position, world units.
    void updateZones(float x, float y, float z);
    void update();
    void updateFade();
    void setActive(bool on);
    bool isTimeAllowed() const;

    /// "<ambientSound>" versions 1 to 3.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    String name;
    std::int32_t ownerKey = 0;
    std::int32_t fileCount = 0;
    std::uint8_t randomOrder = 1;
    std::vector<String> files;
    std::uint8_t useRadius = 0;
    Vector3 position;
    std::int32_t minDistance = 5;
    std::int32_t maxDistance = 25;
    std::int32_t volume = 100;
    float volumeVariation = 0.0f;
    float pitchVariation = 0.0f;
    std::uint8_t looping = 1;
    std::int32_t minTime = 20;
    std::int32_t maxTime = 120;
    /// 0 always, 1 dawn, 2 day, 3 dusk, 4 night.
    std::int32_t timeOfDay = 0;
    std::uint8_t notTimeOfDay = 0;
    std::int32_t fadeState = Steady;
    std::uint8_t active = 0;
    std::int32_t currentVolume = 0;
    float nextPlayTime = 0.0f;
    std::int32_t currentTimeClass = 0;
    String zone{"none"};
    std::vector<String> overrideZones;
    std::int32_t lastFile = 0;

private:
    void scheduleNextPlay(float worldTime);
};
