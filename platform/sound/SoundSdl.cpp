// The SDL2_mixer backend: plain samples on mixer channels 0..14, positional
// ones on 15..29 with distance and direction worked out here, the music
// stream as SDL_mixer's music. The mixer's finished hooks run on the audio
// thread and only queue notices.
#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sound/Sound.h"

namespace platform {

std::string& openFailure();

namespace {

/// The library lines kept for takeSoundLibraryMessages, and a bound on them.
struct LibraryMessages {
    std::mutex mutex;
    std::vector<std::string> lines;
};
constexpr std::size_t kMostLibraryLines = 256;
constexpr std::size_t kLongestLibraryLine = 512;

LibraryMessages& libraryMessages() {
    static LibraryMessages messages;
    return messages;
}

/// While alive, whatever is written to the standard error (the audio
/// libraries' own complaints: sixteen lines of ALSA's on a machine without
/// a card) goes to a temporary file; at the end its lines are kept for the
/// message log instead of reaching the terminal.
class LibraryMessageCapture {
public:
    LibraryMessageCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        if (file_ == nullptr) return;
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
        }
    }
    ~LibraryMessageCapture() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            keepLines();
        }
        if (file_ != nullptr) std::fclose(file_);
    }
    LibraryMessageCapture(const LibraryMessageCapture&) = delete;
    LibraryMessageCapture& operator=(const LibraryMessageCapture&) = delete;

private:
    void keepLines() {
        std::rewind(file_);
        LibraryMessages& messages = libraryMessages();
        std::lock_guard lock(messages.mutex);
        std::string line;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            if (c != '\n') {
                if (line.size() < kLongestLibraryLine) line += static_cast<char>(c);
                continue;
            }
            if (!line.empty() && messages.lines.size() < kMostLibraryLines) messages.lines.push_back(line);
            line.clear();
        }
        if (!line.empty() && messages.lines.size() < kMostLibraryLines) messages.lines.push_back(line);
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

constexpr int kSamplesPerKind = 15;
constexpr int kChannels = 2 * kSamplesPerKind;
constexpr int kChunkFrames = 1024;

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

struct Channel {
    bool allocated = false;
    SoundChannelKind kind = SoundChannelKind::Plain;
    ChunkPtr chunk;
    /// The chunk replayed at the chosen rate, when that differs from the sound's own.
    ChunkPtr rated;
    /// After a rate change in mid-play: the rest of the sound (or, looping, the
    /// sound turned to begin there) at the new rate.
    ChunkPtr resumed;
    /// Where in the sound the chunk now playing begins, 0..1.
    double startFraction = 0;
    int nativeRate = 0;
    int rate = 0;
    int volume = 100;
    int pan = 64;
    int loopCount = 1;
    float position[3] = {0, 0, 0};
    float minDistance = 1;
    float maxDistance = 100;
    bool autoUpdate = false;
};

/// What the audio thread touches: the queue, and per channel the generation
/// of its current play and whether an ending is ours.
struct Shared {
    std::mutex mutex;
    std::vector<SoundEndNotice> notices;
    std::array<std::atomic<std::uint32_t>, kChannels> generation{};
    std::array<std::atomic<bool>, kChannels> halting{};
    /// Bytes of the chunk each channel has mixed since its start.
    std::array<std::atomic<std::uint64_t>, kChannels> played{};
    std::atomic<std::uint32_t> streamGeneration{0};
    std::atomic<bool> streamHalting{false};
};

Shared& shared() {
    // Never destroyed: the audio thread and a driver closed at exit may still use it.
    static auto* s = new Shared;
    return *s;
}

void onChannelFinished(int channel) {
    if (channel < 0 || channel >= kChannels || shared().halting[static_cast<std::size_t>(channel)]) return;
    const auto kind = channel < kSamplesPerKind ? SoundChannelKind::Plain : SoundChannelKind::Positional;
    std::lock_guard lock(shared().mutex);
    shared().notices.push_back({channel, kind, shared().generation[static_cast<std::size_t>(channel)].load()});
}

/// A mixer effect that changes nothing and counts what the channel mixed: the
/// mixer tells no play position of its own.
void countPlayed(int channel, void*, int length, void*) {
    if (channel >= 0 && channel < kChannels && length > 0) {
        shared().played[static_cast<std::size_t>(channel)] += static_cast<std::uint64_t>(length);
    }
}

void onMusicFinished() {
    if (shared().streamHalting) return;
    std::lock_guard lock(shared().mutex);
    shared().notices.push_back({-1, SoundChannelKind::Stream, shared().streamGeneration.load()});
}

Sint64 sourceSize(SDL_RWops* rw) { return static_cast<SoundSource*>(rw->hidden.unknown.data1)->size(); }
Sint64 sourceSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* source = static_cast<SoundSource*>(rw->hidden.unknown.data1);
    Sint64 target = offset;
    if (whence == RW_SEEK_CUR)
        target += source->tell();
    else if (whence == RW_SEEK_END)
        target += source->size();
    return source->seek(target) ? source->tell() : -1;
}
size_t sourceRead(SDL_RWops* rw, void* buffer, size_t size, size_t count) {
    if (size == 0) return 0;
    return static_cast<SoundSource*>(rw->hidden.unknown.data1)->read(buffer, size * count) / size;
}
size_t sourceWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }
int sourceClose(SDL_RWops* rw) {
    delete static_cast<SoundSource*>(rw->hidden.unknown.data1);
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops* rwOverSource(std::unique_ptr<SoundSource> source) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return nullptr;
    rw->size = sourceSize;
    rw->seek = sourceSeek;
    rw->read = sourceRead;
    rw->write = sourceWrite;
    rw->close = sourceClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = source.release();
    return rw;
}

float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

class SdlDriver : public SoundDriver {
public:
    explicit SdlDriver(std::string deviceName) : deviceName_(std::move(deviceName)) {
        Mix_ChannelFinished(onChannelFinished);
        Mix_HookMusicFinished(onMusicFinished);
    }

    ~SdlDriver() override {
        closeStream();
        for (int i = 0; i < kChannels; ++i) halt(i);
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        for (Channel& channel : channels_) {
            channel.resumed.reset();
            channel.rated.reset();
            channel.chunk.reset();
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard lock(shared().mutex);
        shared().notices.clear();
    }

    std::string description() const override {
        const char* driver = SDL_GetCurrentAudioDriver();
        return std::string("SDL2_mixer 44100 Hz 16-bit stereo on ") + (driver ? driver : "?") + " " + deviceName_;
    }

    void setMasterVolume(int volume) override {
        master_ = std::clamp(volume, 0, 100);
        for (int i = 0; i < kChannels; ++i) applyVolume(i);
        applyStreamVolume();
    }

    int allocateSample(SoundChannelKind kind) override {
        if (kind == SoundChannelKind::Stream || (kind == SoundChannelKind::Positional && provider_ == 0)) return -1;
        const int first = kind == SoundChannelKind::Plain ? 0 : kSamplesPerKind;
        for (int i = first; i < first + kSamplesPerKind; ++i) {
            if (channels_[static_cast<std::size_t>(i)].allocated) continue;
            Channel& channel = channels_[static_cast<std::size_t>(i)];
            channel = Channel();
            channel.allocated = true;
            channel.kind = kind;
            return i;
        }
        return -1;
    }

    void releaseSample(int sample) override {
        if (Channel* channel = find(sample)) {
            halt(sample);
            *channel = Channel();
        }
    }

    void initSample(int sample) override {
        Channel* channel = find(sample);
        if (channel == nullptr) return;
        halt(sample);
        const SoundChannelKind kind = channel->kind;
        const float x = channel->position[0], y = channel->position[1], z = channel->position[2];
        *channel = Channel();
        channel->allocated = true;
        channel->kind = kind;
        channel->position[0] = x;
        channel->position[1] = y;
        channel->position[2] = z;
    }

    bool setSampleFile(int sample, const void* data, std::size_t size, const std::string&) override {
        Channel* channel = find(sample);
        if (channel == nullptr || data == nullptr || size == 0 || size > kMaxSoundFileBytes) return false;
        halt(sample);
        channel->resumed.reset();
        channel->rated.reset();
        channel->chunk.reset();
        const SoundFileInfo info = sniffSoundFile(data, size);
        // The mixer's own readers size their buffers from the file's claims and
        // decode without a cap: only PCM within its file reaches them.
        if (info.type == 0 || info.dataCut) return false;
        std::vector<std::uint8_t> decoded;
        int nativeRate = info.sampleRate;
        if (info.type != 1) {
            decoded = decodeToPcmWav(data, size);
            if (decoded.empty()) return false;
            data = decoded.data();
            size = decoded.size();
            nativeRate = sniffSoundFile(data, size).sampleRate;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
        if (rw == nullptr) return false;
        channel->chunk.reset(Mix_LoadWAV_RW(rw, 1));
        channel->nativeRate = nativeRate;
        channel->rate = nativeRate;
        return channel->chunk != nullptr;
    }

    std::uint32_t startSample(int sample) override {
        Channel* channel = find(sample);
        if (channel == nullptr) return 0;
        halt(sample);
        const std::uint32_t generation = ++shared().generation[static_cast<std::size_t>(sample)];
        channel->resumed.reset();
        channel->startFraction = 0;
        Mix_Chunk* chunk = playableChunk(*channel);
        if (chunk == nullptr) return generation;
        play(sample, *channel, chunk);
        return generation;
    }

    void endSample(int sample) override {
        if (find(sample) != nullptr) halt(sample);
    }

    void pauseSample(int sample, bool pause) override {
        if (find(sample) == nullptr || !Mix_Playing(sample)) return;
        // The mixer marks a pause with the tick count, so a pause in SDL's
        // first millisecond would read as none.
        if (pause && SDL_GetTicks() == 0) SDL_Delay(1);
        if (pause)
            Mix_Pause(sample);
        else
            Mix_Resume(sample);
    }

    int sampleStatus(int sample) override {
        if (find(sample) == nullptr) return 0;
        if (!Mix_Playing(sample)) return kSoundDone;
        return Mix_Paused(sample) ? kSoundPaused : kSoundPlaying;
    }

    void setSampleVolume(int sample, int volume) override {
        if (Channel* channel = find(sample)) {
            channel->volume = std::clamp(volume, 0, 100);
            applyVolume(sample);
        }
    }
    void setSamplePan(int sample, int pan) override {
        if (Channel* channel = find(sample)) {
            channel->pan = std::clamp(pan, 0, 127);
            applyVolume(sample);
        }
    }
    /// The mixer has no per-channel rate: a playing sample goes on from where
    /// it is with the sound converted to the new rate.
    void setSamplePlaybackRate(int sample, int rate) override {
        Channel* channel = find(sample);
        if (channel == nullptr || rate <= 0 || rate == channel->rate) return;
        const bool playing = channel->chunk && Mix_Playing(sample) != 0;
        const double at = playing ? playedFraction(sample, *channel) : 0.0;
        halt(sample);
        channel->resumed.reset();
        channel->rated.reset();
        channel->rate = rate;
        if (!playing) return;
        Mix_Chunk* whole = playableChunk(*channel);
        if (whole == nullptr) return;
        // Whole frames of 16-bit stereo.
        const Uint32 frames = whole->alen / 4;
        const auto first = std::min(static_cast<Uint32>(at * frames), frames > 0 ? frames - 1 : 0);
        channel->startFraction = frames > 0 ? static_cast<double>(first) / frames : 0.0;
        Mix_Chunk* chunk = whole;
        if (first > 0) {
            channel->resumed.reset(chunkFrom(*whole, first * 4, channel->loopCount != 1));
            if (channel->resumed) chunk = channel->resumed.get();
        }
        play(sample, *channel, chunk);
    }
    void setSampleLoopCount(int sample, int count) override {
        if (Channel* channel = find(sample)) channel->loopCount = std::max(count, 0);
    }
    void setSamplePosition(int sample, float x, float y, float z) override {
        if (Channel* channel = find(sample)) {
            channel->position[0] = x;
            channel->position[1] = y;
            channel->position[2] = z;
            applyVolume(sample);
        }
    }
    void setSampleDistances(int sample, float maxDistance, float minDistance) override {
        if (Channel* channel = find(sample)) {
            channel->maxDistance = maxDistance;
            channel->minDistance = minDistance;
            applyVolume(sample);
        }
    }
    void setSampleAutoUpdate(int sample, bool on) override {
        if (Channel* channel = find(sample)) {
            channel->autoUpdate = on;
            applyVolume(sample);
        }
    }

    std::vector<std::string> providerNames() override { return {kSoftwareProviderName}; }
    bool openProvider(int number) override {
        if (number != 1) {
            lastError_ = "no such positional provider";
            return false;
        }
        provider_ = number;
        return true;
    }
    void closeProvider() override { provider_ = 0; }
    std::string lastError() const override { return lastError_; }

    void setListener(const float position[3], const float facing[3], const float up[3]) override {
        for (int i = 0; i < 3; ++i) {
            listener_[i] = position[i];
            facing_[i] = facing[i];
            up_[i] = up[i];
        }
        for (int i = kSamplesPerKind; i < kChannels; ++i) applyVolume(i);
    }

    bool openStream(std::unique_ptr<SoundSource> source) override {
        closeStream();
        if (!source) return false;
        SDL_RWops* rw = rwOverSource(std::move(source));
        if (rw == nullptr) return false;
        music_ = Mix_LoadMUS_RW(rw, 1);
        streamStarted_ = false;
        streamPosition_ = 0;
        return music_ != nullptr;
    }
    void closeStream() override {
        if (music_ == nullptr) return;
        haltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
        streamStarted_ = false;
    }
    void setStreamLoopCount(int count) override { streamLoops_ = std::max(count, 0); }
    void setStreamPosition(int ms) override {
        streamPosition_ = std::max(ms, 0);
        if (music_ != nullptr && streamStarted_) Mix_SetMusicPosition(streamPosition_ / 1000.0);
    }
    void startStream() override {
        if (music_ == nullptr) return;
        haltMusic();
        ++shared().streamGeneration;
        applyStreamVolume();
        Mix_PlayMusic(music_, streamLoops_ == 0 ? -1 : streamLoops_);
        if (streamPosition_ > 0) Mix_SetMusicPosition(streamPosition_ / 1000.0);
        streamStarted_ = true;
    }
    void pauseStream(bool pause) override {
        if (music_ == nullptr || !streamStarted_) return;
        if (pause)
            Mix_PauseMusic();
        else
            Mix_ResumeMusic();
    }
    int streamStatus() override {
        if (music_ == nullptr) return 0;
        if (!streamStarted_ || !Mix_PlayingMusic()) return kSoundDone;
        return Mix_PausedMusic() ? kSoundPaused : kSoundPlaying;
    }
    int streamPosition() override {
        if (music_ == nullptr) return -1;
        const double seconds = Mix_GetMusicPosition(music_);
        return seconds < 0 ? 0 : static_cast<int>(seconds * 1000.0);
    }
    void setStreamVolume(int volume) override {
        streamVolume_ = std::clamp(volume, 0, 100);
        applyStreamVolume();
    }

    void takeEndNotices(std::vector<SoundEndNotice>& out) override {
        std::lock_guard lock(shared().mutex);
        out.insert(out.end(), shared().notices.begin(), shared().notices.end());
        shared().notices.clear();
    }

private:
    Channel* find(int sample) {
        if (sample < 0 || sample >= kChannels) return nullptr;
        Channel& channel = channels_[static_cast<std::size_t>(sample)];
        return channel.allocated ? &channel : nullptr;
    }

    /// Plays the chunk on the channel with its volume, pan and loops, counting what it mixes.
    void play(int sample, Channel& channel, Mix_Chunk* chunk) {
        applyVolume(sample);
        shared().played[static_cast<std::size_t>(sample)] = 0;
        Mix_RegisterEffect(sample, countPlayed, nullptr, nullptr);
        const int loops = channel.loopCount <= 0 ? -1 : channel.loopCount - 1;
        Mix_PlayChannel(sample, chunk, loops);
    }

    /// How far the channel is through its sound, 0..1 (a loop wraps, a single play stops at its end).
    double playedFraction(int sample, const Channel& channel) {
        const Mix_Chunk* whole = channel.rated ? channel.rated.get() : channel.chunk.get();
        if (whole == nullptr || whole->alen == 0) return 0;
        const double at = channel.startFraction +
                          static_cast<double>(shared().played[static_cast<std::size_t>(sample)].load()) / whole->alen;
        return channel.loopCount == 1 ? std::min(at, 1.0) : at - std::floor(at);
    }

    /// A new chunk of the whole one from offset on; looping, the bytes before
    /// the offset follow, so each repeat is the whole sound again.
    static Mix_Chunk* chunkFrom(const Mix_Chunk& whole, Uint32 offset, bool looping) {
        const Uint32 length = looping ? whole.alen : whole.alen - offset;
        auto* bytes = static_cast<Uint8*>(SDL_malloc(length));
        auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
        if (bytes == nullptr || chunk == nullptr) {
            SDL_free(bytes);
            SDL_free(chunk);
            return nullptr;
        }
        std::memcpy(bytes, whole.abuf + offset, whole.alen - offset);
        if (looping) std::memcpy(bytes + (whole.alen - offset), whole.abuf, offset);
        chunk->allocated = 1;
        chunk->abuf = bytes;
        chunk->alen = length;
        chunk->volume = MIX_MAX_VOLUME;
        return chunk;
    }

    /// Stops the channel without an end notice: endings asked for are not news.
    void halt(int sample) {
        shared().halting[static_cast<std::size_t>(sample)] = true;
        Mix_HaltChannel(sample);
        shared().halting[static_cast<std::size_t>(sample)] = false;
    }

    void haltMusic() {
        shared().streamHalting = true;
        Mix_HaltMusic();
        shared().streamHalting = false;
    }

    /// The chunk at the channel's rate: the mixer plays at its own rate, so a
    /// different speed is the sound converted as if it had been recorded at
    /// output rate × rate / native rate.
    Mix_Chunk* playableChunk(Channel& channel) {
        if (!channel.chunk) return nullptr;
        if (channel.rate <= 0 || channel.nativeRate <= 0 || channel.rate == channel.nativeRate) {
            return channel.chunk.get();
        }
        if (channel.rated) return channel.rated.get();
        const double speed = static_cast<double>(channel.rate) / channel.nativeRate;
        const int from = static_cast<int>(std::clamp(kSoundOutputRate * speed, 1000.0, 8.0 * kSoundOutputRate));
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, from, AUDIO_S16SYS, 2, kSoundOutputRate) < 0) {
            return channel.chunk.get();
        }
        cvt.len = static_cast<int>(channel.chunk->alen);
        cvt.buf =
            static_cast<Uint8*>(SDL_malloc(static_cast<std::size_t>(cvt.len) * static_cast<std::size_t>(cvt.len_mult)));
        if (cvt.buf == nullptr) return channel.chunk.get();
        std::memcpy(cvt.buf, channel.chunk->abuf, channel.chunk->alen);
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            SDL_free(cvt.buf);
            return channel.chunk.get();
        }
        auto* rated = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
        if (rated == nullptr) {
            SDL_free(cvt.buf);
            return channel.chunk.get();
        }
        rated->allocated = 1;
        rated->abuf = cvt.buf;
        rated->alen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
        rated->volume = MIX_MAX_VOLUME;
        channel.rated.reset(rated);
        return rated;
    }

    /// Volume, master volume and pan; positional samples add distance and direction.
    void applyVolume(int sample) {
        Channel* channel = find(sample);
        if (channel == nullptr) return;
        double gain = channel->volume / 100.0 * master_ / 100.0;
        // -1 left .. 1 right; 64 is the centre of the 0..127 scale.
        double side = std::clamp((channel->pan - 64) / 63.0, -1.0, 1.0);
        if (channel->kind == SoundChannelKind::Positional) {
            const float offset[3] = {channel->position[0] - listener_[0], channel->position[1] - listener_[1],
                                     channel->position[2] - listener_[2]};
            const float distance = length3(offset);
            if (distance > channel->maxDistance)
                gain = 0;
            else if (distance > channel->minDistance && distance > 0)
                gain *= channel->minDistance / distance;
            // Right is up × facing; a sound on the listener stays centred.
            const float right[3] = {up_[1] * facing_[2] - up_[2] * facing_[1],
                                    up_[2] * facing_[0] - up_[0] * facing_[2],
                                    up_[0] * facing_[1] - up_[1] * facing_[0]};
            const float rightLength = length3(right);
            side = 0;
            if (distance > 0 && rightLength > 0) {
                side = (offset[0] * right[0] + offset[1] * right[1] + offset[2] * right[2]) / (distance * rightLength);
            }
        }
        Mix_Volume(sample, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
        // A balance: the centre plays at full level on both sides, as the music
        // does; a side away from the sound is turned down, never the near one up.
        const auto level = [](double share) {
            return static_cast<Uint8>(std::lround(std::clamp(share, 0.0, 1.0) * 255.0));
        };
        Mix_SetPanning(sample, level(1.0 - side), level(1.0 + side));
    }

    void applyStreamVolume() {
        Mix_VolumeMusic(static_cast<int>(std::lround(streamVolume_ / 100.0 * master_ / 100.0 * MIX_MAX_VOLUME)));
    }

    std::string deviceName_;
    std::array<Channel, kChannels> channels_;
    int master_ = 100;
    int provider_ = 0;
    std::string lastError_;
    float listener_[3] = {0, 0, 0};
    float facing_[3] = {0, 0, 1};
    float up_[3] = {0, 1, 0};
    Mix_Music* music_ = nullptr;
    bool streamStarted_ = false;
    int streamLoops_ = 1;
    int streamPosition_ = 0;
    int streamVolume_ = 100;
};

std::atomic<bool> driverOpen{false};

/// Frees the one-driver flag unless the opening succeeded.
class OpenGuard {
public:
    ~OpenGuard() {
        if (!opened) driverOpen = false;
    }
    bool opened = false;
};

/// Frees the one-driver flag when the SDL driver goes.
class OwnedSdlDriver : public SdlDriver {
public:
    using SdlDriver::SdlDriver;
    ~OwnedSdlDriver() override { driverOpen = false; }
};

}  // namespace

std::vector<std::string> takeSoundLibraryMessages() {
    LibraryMessages& messages = libraryMessages();
    std::lock_guard lock(messages.mutex);
    std::vector<std::string> taken;
    taken.swap(messages.lines);
    return taken;
}

std::vector<SoundDeviceInfo> listSdlSoundDevices() {
    LibraryMessageCapture capture;
    std::vector<SoundDeviceInfo> devices;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openFailure() = SDL_GetError();
        return devices;
    }
    devices.push_back({"Default output", false});
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr) devices.push_back({name, false});
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return devices;
}

std::unique_ptr<SoundDriver> openSdlSoundDriver(int device) {
    // The mixer is one per process: so is this driver.
    if (driverOpen.exchange(true)) {
        openFailure() = "the sound device is already open";
        return nullptr;
    }
    OpenGuard guard;
    std::string name;
    if (device > 0) {
        const std::vector<SoundDeviceInfo> devices = listSdlSoundDevices();
        if (device >= static_cast<int>(devices.size())) {
            openFailure() = "no such sound device";
            return nullptr;
        }
        name = devices[static_cast<std::size_t>(device)].name;
    }
    LibraryMessageCapture capture;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openFailure() = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudioDevice(kSoundOutputRate, AUDIO_S16SYS, 2, kChunkFrames, name.empty() ? nullptr : name.c_str(),
                            0) != 0) {
        openFailure() = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    guard.opened = true;
    return std::make_unique<OwnedSdlDriver>(name.empty() ? std::string("default") : name);
}

}  // namespace platform
