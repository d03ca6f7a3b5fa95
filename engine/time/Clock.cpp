#include "engine/time/Clock.h"

#include "platform/os/Os.h"

namespace {

// The clock reads (wraps x 2^32 + tick - start). All of it is kept unsigned so
// that wrapping is plain modular arithmetic; only the answer is signed.
struct ClockState {
    ClockState() : lastSample(platform::tickCount()), offset(0u - static_cast<std::uint64_t>(lastSample)) {}

    std::uint32_t lastSample;
    std::uint64_t offset;
};

constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;

// Sampled on first use rather than during static initialisation, so that no
// other static object depends on the order in which files are initialised.
ClockState& clockState() {
    static ClockState state;
    return state;
}

}  // namespace

std::int64_t currentTimeMs() {
    ClockState& clock = clockState();
    const std::uint32_t tick = platform::tickCount();
    if (tick < clock.lastSample) clock.offset += kWrap;
    clock.lastSample = tick;
    return static_cast<std::int64_t>(tick + clock.offset);
}

std::int64_t extendTickCount(std::uint32_t tick) {
    const ClockState& clock = clockState();
    // A stamp is close to the last sample, on either side of it: the signed
    // 32-bit distance places stamps from just before a wrap and stamps taken
    // after the sample (input events queued since) alike.
    const auto distance = static_cast<std::int32_t>(tick - clock.lastSample);
    const auto sampled = static_cast<std::int64_t>(clock.lastSample + clock.offset);
    return sampled + distance;
}

void resetClockForTests() { clockState() = ClockState(); }
