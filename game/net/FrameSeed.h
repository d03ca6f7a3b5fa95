#pragma once
// The 15-bit seeds of command frames and of the start message, derived from
// the calendar clock. The clock is injected so tests and replays repeat.

#include <cstdint>
#include <ctime>
#include <functional>

/// Whole seconds of the calendar; C time by default.
using CalendarClock = std::function<std::int64_t()>;

inline std::int64_t systemCalendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

/// Two steps of the C library's generator from the time, top 15 bits.
inline std::int32_t seedFromTime(std::int64_t seconds) {
    std::uint32_t s = static_cast<std::uint32_t>(seconds);
    for (int i = 0; i < 2; ++i) s = s * 214013u + 2531011u;
    return static_cast<std::int32_t>((s >> 16) & 0x7FFFu);
}
