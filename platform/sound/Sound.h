#pragma once
// The sound layer: a digital driver with plain and positional samples played
// from memory, one software positional provider, a listener, one music stream
// and the list of output devices. Two backends: SDL2_mixer, and a recording
// backend whose samples advance only on a virtual sample clock (tests drive
// it through headlessSound()). The library's end-of-sample and end-of-stream
// callbacks only queue notices; the main thread takes them with
// takeEndNotices and applies them.
//
// Values pass as the engine keeps them: volumes 0..100, pans 0..127 (64 is
// the centre), rates in Hz, loop counts with 0 meaning forever, positions in
// world units.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// Sample and stream status codes.
inline constexpr int kSoundDone = 2;
inline constexpr int kSoundPlaying = 4;
inline constexpr int kSoundPaused = 8;

/// What a finished sound was: the values are those the sound manager uses.
enum class SoundChannelKind : std::uint8_t { Positional = 0, Plain = 1, Stream = 2 };

/// One end of a sample or of the stream, queued by the library's thread.
/// generation is what startSample answered for the play that ended, so a
/// notice that arrives after the sample was started again can be ignored.
struct SoundEndNotice {
    int sample = -1;
    SoundChannelKind kind = SoundChannelKind::Plain;
    std::uint32_t generation = 0;
};

/// The output rate of every driver.
inline constexpr int kSoundOutputRate = 44100;
/// Larger files are refused by the readers of sound files.
inline constexpr std::size_t kMaxSoundFileBytes = std::size_t{64} << 20;
/// The one positional provider, under the name the settings choose by default.
inline constexpr const char* kSoftwareProviderName = "miles fast 2d positional audio";

/// What sniffing a sound file found. type: 0 unknown, 1 PCM WAV, 2 ADPCM WAV,
/// 13 MPEG layer 3 (bare or in a WAV).
struct SoundFileInfo {
    int type = 0;
    /// The file has a WAV format chunk; the fields below describe it. For a
    /// bare mp3, channels and sampleRate come from its first frame.
    bool wav = false;
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    int blockAlign = 0;
    /// The format chunk's average bytes per second (what an ADPCM file's length comes from).
    std::uint32_t bytesPerSecond = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataBytes = 0;
    /// The WAV data chunk claims more bytes than the file holds (dataBytes
    /// is cut to what is there); such a file is never handed to a decoder.
    bool dataCut = false;
};

/// Reads the header of a sound file in memory; never reads past size and
/// looks at a bounded number of chunks and frames.
SoundFileInfo sniffSoundFile(const void* data, std::size_t size);

/// A PCM WAV image of the sound: PCM WAV comes back as it is, ADPCM WAV is
/// decoded through SDL, mp3 through libavcodec. Empty on any failure, for
/// files over kMaxSoundFileBytes, for a WAV whose data chunk is cut short,
/// and for output larger than its frames could hold at the lowest bit rate
/// of their kind, larger than 256 MiB or, when maxSeconds is above 0,
/// longer than maxSeconds.
std::vector<std::uint8_t> decodeToPcmWav(const void* data, std::size_t size, int maxSeconds = 0);

/// Bytes the music stream reads from; the stream owns it.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    /// Reads up to count bytes; answers the bytes read, 0 at the end or on failure.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    /// Moves to the absolute position; false when it cannot.
    virtual bool seek(std::int64_t position) = 0;
    virtual std::int64_t tell() = 0;
    virtual std::int64_t size() = 0;
};

/// A source over bytes it holds.
std::unique_ptr<SoundSource> makeMemorySoundSource(std::vector<std::uint8_t> bytes);

struct SoundDeviceInfo {
    std::string name;
    /// The device is a software emulation (a poor choice when others exist).
    bool emulated = false;
};

class SoundDriver {
public:
    virtual ~SoundDriver() = default;

    /// A line describing the driver and its device.
    virtual std::string description() const = 0;
    virtual void setMasterVolume(int volume) = 0;

    /// A new sample handle (>= 0), or -1 when none is left. Positional
    /// samples need an open provider.
    virtual int allocateSample(SoundChannelKind kind) = 0;
    virtual void releaseSample(int sample) = 0;
    /// Stops the sample and sets it back to full volume, centre, the sound's
    /// own rate, one play, no data.
    virtual void initSample(int sample) = 0;
    /// Attaches a whole sound file in memory; the bytes must stay alive until
    /// the sample is given other data or released. typeHint is the file's
    /// suffix (".wav", ".mp3"). False when the data cannot be played.
    virtual bool setSampleFile(int sample, const void* data, std::size_t size, const std::string& typeHint) = 0;
    /// Starts from the beginning; answers the generation its end notice will carry.
    virtual std::uint32_t startSample(int sample) = 0;
    /// Stops at once. No end notice is queued for an ending asked for here.
    virtual void endSample(int sample) = 0;
    /// Holds a playing sample where it is, or lets a held one go on from
    /// there; nothing for a sample that is not playing.
    virtual void pauseSample(int sample, bool pause) = 0;
    /// kSoundDone, kSoundPlaying or kSoundPaused; 0 for an unknown handle.
    virtual int sampleStatus(int sample) = 0;
    virtual void setSampleVolume(int sample, int volume) = 0;
    virtual void setSamplePan(int sample, int pan) = 0;
    virtual void setSamplePlaybackRate(int sample, int rate) = 0;
    virtual void setSampleLoopCount(int sample, int count) = 0;
    /// Positional samples only.
    virtual void setSamplePosition(int sample, float x, float y, float z) = 0;
    virtual void setSampleDistances(int sample, float maxDistance, float minDistance) = 0;
    /// While on, a positional sample follows the listener and its position.
    virtual void setSampleAutoUpdate(int sample, bool on) = 0;

    /// Names of the positional providers, numbered from 1 in this order.
    virtual std::vector<std::string> providerNames() = 0;
    /// Opens a provider by number; false (see lastError) when it cannot.
    virtual bool openProvider(int number) = 0;
    /// Closes the open provider; its positional samples must be released first.
    virtual void closeProvider() = 0;
    virtual std::string lastError() const = 0;
    virtual void setListener(const float position[3], const float facing[3], const float up[3]) = 0;

    /// Opens the music stream over the source, replacing an open one; paused
    /// until startStream.
    virtual bool openStream(std::unique_ptr<SoundSource> source) = 0;
    virtual void closeStream() = 0;
    virtual void setStreamLoopCount(int count) = 0;
    virtual void setStreamPosition(int ms) = 0;
    virtual void startStream() = 0;
    virtual void pauseStream(bool pause) = 0;
    /// kSoundPlaying, kSoundPaused or kSoundDone; 0 without a stream.
    virtual int streamStatus() = 0;
    /// Play position in ms; -1 without a stream.
    virtual int streamPosition() = 0;
    virtual void setStreamVolume(int volume) = 0;

    /// Moves the queued end notices into out (appended), oldest first.
    virtual void takeEndNotices(std::vector<SoundEndNotice>& out) = 0;
};

enum class SoundBackend { Headless, Sdl };

/// The backend of this run: QEL_BACKEND=headless|sdl when set, headless
/// under CI, else SDL (real sound wherever an audio device exists).
SoundBackend soundBackend();

/// The output devices, the default one first.
std::vector<SoundDeviceInfo> listSoundDevices(SoundBackend backend);
/// Opens the digital driver on a device of listSoundDevices (-1: the
/// system's default); null when sound cannot start.
std::unique_ptr<SoundDriver> openSoundDriver(SoundBackend backend, int device);

/// Why the last openSoundDriver (or listSoundDevices) found no sound, in a
/// few words; empty after a driver opened.
std::string soundOpenFailure();
/// What the sound libraries wrote to the terminal while the SDL backend
/// looked for and opened its device (kept off the terminal), line by line,
/// oldest first; taking them empties the list.
std::vector<std::string> takeSoundLibraryMessages();

/// The recording backend's controls and records. Every member function may
/// be called from any thread.
class HeadlessSound {
public:
    struct Sample {
        bool allocated = false;
        SoundChannelKind kind = SoundChannelKind::Plain;
        int status = kSoundDone;
        int volume = 100;
        int pan = 64;
        int rate = 0;
        int loopCount = 1;
        float position[3] = {0, 0, 0};
        float minDistance = 1;
        float maxDistance = 100;
        bool autoUpdate = false;
        const void* data = nullptr;
        std::size_t size = 0;
        std::string typeHint;
        std::uint32_t generation = 0;
        /// Starts since allocation.
        int starts = 0;
        /// Length of the attached sound in its own frames, and the play position.
        double lengthFrames = 0;
        double positionFrames = 0;
    };
    struct Stream {
        bool open = false;
        int status = 0;
        int loopCount = 1;
        int volume = 100;
        double lengthMs = 0;
        double positionMs = 0;
        std::uint32_t generation = 0;
    };
    struct Settings {
        /// Whether the driver opens at all (off: the sound-off path).
        bool available = false;
        std::vector<SoundDeviceInfo> devices{{"Headless output", false}};
        /// Handles the driver hands out before it says none is left.
        int plainSampleLimit = 15;
        int positionalSampleLimit = 15;
        bool providerOpens = true;
    };

    /// Back to the defaults: unavailable, no driver records.
    void reset();
    Settings settings();
    void setSettings(const Settings& settings);

    /// Advances every playing sample and the stream by frames at the output
    /// rate, queuing an end notice for each that finishes.
    void advance(std::int64_t frames);

    /// Records of the open driver (empty without one).
    bool driverOpen();
    int openedDevice();
    int masterVolume();
    Sample sample(int handle);
    std::vector<Sample> samples();
    Stream stream();
    std::vector<float> listener();
    int openProvider();
};

HeadlessSound& headlessSound();

}  // namespace platform
