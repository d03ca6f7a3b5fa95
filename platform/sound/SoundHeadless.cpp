// The recording backend: every call is kept in records that tests read, and
// sounds play only as far as HeadlessSound::advance moves the virtual clock.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/sound/Sound.h"

namespace platform {
namespace {

// Holds everything the driver and the HeadlessSound control functions share, so a test can inspect
// from outside what the driver was told. The functions below that touch it take the one mutex
// first, apart from the find helper, which relies on its caller for that. Driver calls change the
// records, HeadlessSound::advance moves the playing ones on and queues end notices, and
// takeEndNotices hands those over. The object outlives each driver, so settings made before an
// opening apply to it.
struct HeadlessState {
    std::mutex mutex;
    HeadlessSound::Settings settings;
    bool driverOpen = false;
    int device = -1;
    int masterVolume = 100;
    int openProvider = 0;
    float listener[3] = {0, 0, 0};
    std::map<int, HeadlessSound::Sample> samples;
    // Plays still to go per handle, the current one included. startSample fills it from the loop
    // count and advancePlay counts it down; a loop count of 0 means endless and leaves it unused.
    std::map<int, int> playsLeft;
    HeadlessSound::Stream stream;
    int streamPlaysLeft = 0;
    std::vector<SoundEndNotice> notices;
    // Not set back when a driver closes, so a handle from an earlier driver does not come to name
    // a new sample.
    int nextHandle = 0;
};

HeadlessState& state() {
    // Never destroyed: a driver left open by a static owner may still close at exit.
    static auto* s = new HeadlessState;
    return *s;
}

/// Frames of a sound at its own rate, or -1 when it cannot be played.
double framesOf(const void* data, std::size_t size, int* rate) {
    SoundFileInfo info = sniffSoundFile(data, size);
    // A file whose data is cut short is refused before any decoding is tried.
    if (info.dataCut) return -1;
    std::vector<std::uint8_t> decoded;
    if (info.type != 1) {
        decoded = decodeToPcmWav(data, size);
        if (decoded.empty()) return -1;
        // Sniffed again because the rate and block size must describe the decoded bytes, not the
        // compressed file.
        info = sniffSoundFile(decoded.data(), decoded.size());
    }
    if (info.type != 1 || info.blockAlign <= 0 || info.sampleRate <= 0) return -1;
    *rate = info.sampleRate;
    // The division is done in integers, so an incomplete last frame is dropped: 10 bytes at 4
    // bytes a frame give 2 frames.
    return static_cast<double>(info.dataBytes / static_cast<std::uint32_t>(info.blockAlign));
}

class HeadlessDriver : public SoundDriver {
public:
    // Clearing the flag lets openHeadlessSoundDriver succeed again, and dropping the notices keeps
    // endings of this driver from reaching the next. The device number, master volume and listener
    // stay readable after the close.
    ~HeadlessDriver() override {
        std::lock_guard lock(state().mutex);
        HeadlessState& s = state();
        s.driverOpen = false;
        s.samples.clear();
        s.playsLeft.clear();
        s.stream = HeadlessSound::Stream();
        s.openProvider = 0;
        s.notices.clear();
    }

    std::string description() const override { return "Headless recording driver, 44100 Hz 16-bit stereo"; }

    void setMasterVolume(int volume) override {
        std::lock_guard lock(state().mutex);
        state().masterVolume = volume;
    }

    // Hands out a new handle, or -1 when the limit for that kind is reached, when a positional
    // sample is asked for with no provider open, or for the stream kind, which has its own calls.
    // Limits are counted per kind, so plain samples do not use up positional ones.
    int allocateSample(SoundChannelKind kind) override {
        std::lock_guard lock(state().mutex);
        HeadlessState& s = state();
        const bool positional = kind == SoundChannelKind::Positional;
        if (positional && s.openProvider == 0) return -1;
        int inUse = 0;
        for (const auto& [handle, sample] : s.samples) inUse += sample.kind == kind ? 1 : 0;
        const int limit = positional ? s.settings.positionalSampleLimit : s.settings.plainSampleLimit;
        if (kind == SoundChannelKind::Stream || inUse >= limit) return -1;
        const int handle = s.nextHandle++;
        HeadlessSound::Sample& sample = s.samples[handle];
        sample.allocated = true;
        sample.kind = kind;
        return handle;
    }

    void releaseSample(int handle) override {
        std::lock_guard lock(state().mutex);
        state().samples.erase(handle);
        state().playsLeft.erase(handle);
    }

    // Returns a sample to its defaults, which also unloads its sound. The generation must survive:
    // starting the count afresh could make a notice queued for an earlier play match a later one.
    // The kind is kept because the limits in allocateSample count by it.
    void initSample(int handle) override {
        std::lock_guard lock(state().mutex);
        HeadlessSound::Sample* sample = find(handle);
        if (sample == nullptr) return;
        HeadlessSound::Sample fresh;
        fresh.allocated = true;
        fresh.kind = sample->kind;
        fresh.generation = sample->generation;
        fresh.starts = sample->starts;
        fresh.position[0] = sample->position[0];
        fresh.position[1] = sample->position[1];
        fresh.position[2] = sample->position[2];
        *sample = fresh;
    }

    bool setSampleFile(int handle, const void* data, std::size_t size, const std::string& typeHint) override {
        int rate = 0;
        // Measured before the lock is taken, since decoding needs nothing from the shared state.
        const double frames = framesOf(data, size, &rate);
        std::lock_guard lock(state().mutex);
        HeadlessSound::Sample* sample = find(handle);
        // A failed load changes nothing: the sound loaded earlier stays in the record.
        if (sample == nullptr || frames < 0) return false;
        sample->status = kSoundDone;
        // Only the pointer is recorded. Playing works from lengthFrames and rate, so the bytes are
        // not read again here.
        sample->data = data;
        sample->size = size;
        sample->typeHint = typeHint;
        sample->lengthFrames = frames;
        sample->positionFrames = 0;
        sample->rate = rate;
        return true;
    }

    std::uint32_t startSample(int handle) override {
        std::lock_guard lock(state().mutex);
        HeadlessSound::Sample* sample = find(handle);
        if (sample == nullptr) return 0;
        // Counted even when no sound is loaded, so the attempt shows in the record and the caller
        // still gets a new generation; the status is then left alone.
        ++sample->generation;
        ++sample->starts;
        if (sample->data == nullptr) return sample->generation;
        sample->status = kSoundPlaying;
        sample->positionFrames = 0;
        state().playsLeft[handle] = sample->loopCount;
        return sample->generation;
    }

    void endSample(int handle) override {
        std::lock_guard lock(state().mutex);
        // No notice is queued here: only a sound that runs out in HeadlessSound::advance reports
        // its end.
        if (HeadlessSound::Sample* sample = find(handle)) sample->status = kSoundDone;
    }

    void pauseSample(int handle, bool pause) override {
        std::lock_guard lock(state().mutex);
        HeadlessSound::Sample* sample = find(handle);
        // A finished sample must not be touched, or resuming it would set it playing again without
        // a start.
        if (sample == nullptr || sample->status == kSoundDone) return;
        sample->status = pause ? kSoundPaused : kSoundPlaying;
    }

    int sampleStatus(int handle) override {
        std::lock_guard lock(state().mutex);
        const HeadlessSound::Sample* sample = find(handle);
        return sample == nullptr ? 0 : sample->status;
    }

    void setSampleVolume(int handle, int volume) override {
        update(handle, [&](HeadlessSound::Sample& s) { s.volume = volume; });
    }
    void setSamplePan(int handle, int pan) override {
        update(handle, [&](HeadlessSound::Sample& s) { s.pan = pan; });
    }
    void setSamplePlaybackRate(int handle, int rate) override {
        update(handle, [&](HeadlessSound::Sample& s) { s.rate = rate; });
    }
    void setSampleLoopCount(int handle, int count) override {
        update(handle, [&](HeadlessSound::Sample& s) { s.loopCount = count; });
    }
    void setSamplePosition(int handle, float x, float y, float z) override {
        update(handle, [&](HeadlessSound::Sample& s) {
            s.position[0] = x;
            s.position[1] = y;
            s.position[2] = z;
        });
    }
    void setSampleDistances(int handle, float maxDistance, float minDistance) override {
        update(handle, [&](HeadlessSound::Sample& s) {
            s.maxDistance = maxDistance;
            s.minDistance = minDistance;
        });
    }
    void setSampleAutoUpdate(int handle, bool on) override {
        update(handle, [&](HeadlessSound::Sample& s) { s.autoUpdate = on; });
    }

    std::vector<std::string> providerNames() override { return {kSoftwareProviderName}; }

    bool openProvider(int number) override {
        std::lock_guard lock(state().mutex);
        HeadlessState& s = state();
        // Providers are numbered from 1 and providerNames lists a single one; 0 in openProvider
        // stands for none open. The providerOpens setting lets a test make the opening fail.
        if (number != 1 || !s.settings.providerOpens) {
            lastError_ = "provider cannot be opened";
            return false;
        }
        s.openProvider = number;
        return true;
    }
    void closeProvider() override {
        std::lock_guard lock(state().mutex);
        state().openProvider = 0;
    }
    std::string lastError() const override { return lastError_; }

    void setListener(const float position[3], const float*, const float*) override {
        std::lock_guard lock(state().mutex);
        for (int i = 0; i < 3; ++i) state().listener[i] = position[i];
    }

    // Reads the whole source into memory to measure it, then lets the source go. An empty,
    // oversized or short-reading source fails before the state is touched, so the previous stream
    // stays; bytes that cannot be played leave the stream closed. Loop count and volume return to
    // their defaults, so they have to be set after opening.
    bool openStream(std::unique_ptr<SoundSource> source) override {
        if (!source) return false;
        const std::int64_t size = source->size();
        if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxSoundFileBytes || !source->seek(0)) return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (source->read(bytes.data(), bytes.size()) != bytes.size()) return false;
        int rate = 0;
        const double frames = framesOf(bytes.data(), bytes.size(), &rate);
        std::lock_guard lock(state().mutex);
        HeadlessSound::Stream& stream = state().stream;
        const std::uint32_t generation = stream.generation;
        stream = HeadlessSound::Stream();
        stream.generation = generation;
        // Has to come before the division below, because rate is still 0 when framesOf fails.
        if (frames < 0) return false;
        stream.open = true;
        stream.status = kSoundDone;
        // For example, 88200 frames at 44100 Hz give 2000 ms.
        stream.lengthMs = frames * 1000.0 / rate;
        return true;
    }
    void closeStream() override {
        std::lock_guard lock(state().mutex);
        // Carried over the reset so that the next start gets a generation of its own, distinct
        // from those in notices still queued.
        const std::uint32_t generation = state().stream.generation;
        state().stream = HeadlessSound::Stream();
        state().stream.generation = generation;
    }
    void setStreamLoopCount(int count) override {
        std::lock_guard lock(state().mutex);
        state().stream.loopCount = count;
    }
    void setStreamPosition(int ms) override {
        std::lock_guard lock(state().mutex);
        HeadlessSound::Stream& stream = state().stream;
        // Kept within 0 and the length: asking for 5000 in a stream of 2000 ms gives 2000, and the
        // next advance then ends or wraps a playing stream.
        if (stream.open) stream.positionMs = std::min<double>(std::max(ms, 0), stream.lengthMs);
    }
    // Starts from positionMs as it stands, unlike startSample, so a position set beforehand takes
    // effect.
    void startStream() override {
        std::lock_guard lock(state().mutex);
        HeadlessSound::Stream& stream = state().stream;
        if (!stream.open) return;
        ++stream.generation;
        stream.status = kSoundPlaying;
        state().streamPlaysLeft = stream.loopCount;
    }
    void pauseStream(bool pause) override {
        std::lock_guard lock(state().mutex);
        HeadlessSound::Stream& stream = state().stream;
        if (!stream.open || stream.status == kSoundDone) return;
        stream.status = pause ? kSoundPaused : kSoundPlaying;
    }
    int streamStatus() override {
        std::lock_guard lock(state().mutex);
        return state().stream.open ? state().stream.status : 0;
    }
    int streamPosition() override {
        std::lock_guard lock(state().mutex);
        return state().stream.open ? static_cast<int>(state().stream.positionMs) : -1;
    }
    void setStreamVolume(int volume) override {
        std::lock_guard lock(state().mutex);
        state().stream.volume = volume;
    }

    void takeEndNotices(std::vector<SoundEndNotice>& out) override {
        std::lock_guard lock(state().mutex);
        // Appended, so what the caller already has in the list is kept; clearing afterwards means
        // each notice is delivered once.
        out.insert(out.end(), state().notices.begin(), state().notices.end());
        state().notices.clear();
    }

private:
    // Takes no lock itself. The caller must hold the mutex, and for as long as it uses the
    // pointer, since a release would destroy the record.
    static HeadlessSound::Sample* find(int handle) {
        auto it = state().samples.find(handle);
        return it == state().samples.end() ? nullptr : &it->second;
    }
    template <typename Change>
    static void update(int handle, Change change) {
        std::lock_guard lock(state().mutex);
        if (HeadlessSound::Sample* sample = find(handle)) change(*sample);
    }

    std::string lastError_;
};

/// Moves a play position on; true when the sound ended (no loops left).
bool advancePlay(double& position, double length, double step, int loopCount, int& playsLeft) {
    position += step;
    while (position >= length) {
        // A sound without length ends at once even when endless; fmod by zero would turn the
        // position into NaN.
        if (length <= 0) return true;
        // The loop count is read at each end, so setting it to 0 in mid-play makes the sound
        // endless, while other changes leave playsLeft as it was at the start.
        if (loopCount == 0) {
            position = std::fmod(position, length);
        } else if (playsLeft > 1) {
            --playsLeft;
            position -= length;
        } else {
            position = length;
            return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<SoundDriver> openHeadlessSoundDriver(int device) {
    std::lock_guard lock(state().mutex);
    HeadlessState& s = state();
    const int devices = static_cast<int>(s.settings.devices.size());
    // One driver at a time, as with the real device. A negative number passes this test and is
    // recorded as device 0.
    if (!s.settings.available || s.driverOpen || device >= devices) return nullptr;
    s.driverOpen = true;
    s.device = device < 0 ? 0 : device;
    s.masterVolume = 100;
    return std::make_unique<HeadlessDriver>();
}

std::vector<SoundDeviceInfo> listHeadlessSoundDevices() {
    std::lock_guard lock(state().mutex);
    return state().settings.available ? state().settings.devices : std::vector<SoundDeviceInfo>();
}

// Restores the settings only; an open driver and its samples are not affected.
void HeadlessSound::reset() {
    std::lock_guard lock(state().mutex);
    state().settings = Settings();
}

HeadlessSound::Settings HeadlessSound::settings() {
    std::lock_guard lock(state().mutex);
    return state().settings;
}

void HeadlessSound::setSettings(const Settings& settings) {
    std::lock_guard lock(state().mutex);
    state().settings = settings;
}

// The frames are counted at the output rate. Endings are queued in handle order with the stream's
// last, whatever their order within the step, so a test that cares about timing should advance in
// small steps.
void HeadlessSound::advance(std::int64_t frames) {
    std::lock_guard lock(state().mutex);
    HeadlessState& s = state();
    for (auto& [handle, sample] : s.samples) {
        if (sample.status != kSoundPlaying) continue;
        // Scaled to the sample's own frames: at half the output rate, 1000 output frames move it
        // on by 500.
        const double step = static_cast<double>(frames) * sample.rate / kSoundOutputRate;
        if (advancePlay(sample.positionFrames, sample.lengthFrames, step, sample.loopCount, s.playsLeft[handle])) {
            sample.status = kSoundDone;
            s.notices.push_back({handle, sample.kind, sample.generation});
        }
    }
    Stream& stream = s.stream;
    if (stream.open && stream.status == kSoundPlaying) {
        // The stream is tracked in milliseconds, so its own rate plays no part here.
        const double step = static_cast<double>(frames) * 1000.0 / kSoundOutputRate;
        if (advancePlay(stream.positionMs, stream.lengthMs, step, stream.loopCount, s.streamPlaysLeft)) {
            stream.status = kSoundDone;
            s.notices.push_back({-1, SoundChannelKind::Stream, stream.generation});
        }
    }
}

bool HeadlessSound::driverOpen() {
    std::lock_guard lock(state().mutex);
    return state().driverOpen;
}
int HeadlessSound::openedDevice() {
    std::lock_guard lock(state().mutex);
    return state().device;
}
int HeadlessSound::masterVolume() {
    std::lock_guard lock(state().mutex);
    return state().masterVolume;
}
// Returns a copy, which later calls do not change. An unknown or released handle gives a default
// record.
HeadlessSound::Sample HeadlessSound::sample(int handle) {
    std::lock_guard lock(state().mutex);
    auto it = state().samples.find(handle);
    return it == state().samples.end() ? Sample() : it->second;
}
// Copies in ascending handle order, which is the order of allocation; the handles themselves are
// not included.
std::vector<HeadlessSound::Sample> HeadlessSound::samples() {
    std::lock_guard lock(state().mutex);
    std::vector<Sample> out;
    for (const auto& [handle, sample] : state().samples) out.push_back(sample);
    return out;
}
HeadlessSound::Stream HeadlessSound::stream() {
    std::lock_guard lock(state().mutex);
    return state().stream;
}
std::vector<float> HeadlessSound::listener() {
    std::lock_guard lock(state().mutex);
    return {state().listener[0], state().listener[1], state().listener[2]};
}
int HeadlessSound::openProvider() {
    std::lock_guard lock(state().mutex);
    return state().openProvider;
}

HeadlessSound& headlessSound() {
    static HeadlessSound control;
    return control;
}

}  // namespace platform
