#pragma once
// The engine clock: 64-bit milliseconds since the clock's first use, built
// from the platform's 32-bit tick count and the number of times it wrapped.

#include <cstdint>

/// Milliseconds since the clock started. Every call samples the tick count;
/// a sample below the previous one means the count wrapped past 0xFFFFFFFF.
std::int64_t currentTimeMs();

/// The same instant as a 32-bit tick value (a message time stamp) on the
/// 64-bit clock: the stamp lies within 2^31 ms before or after the last
/// sample, so stamps from before a wrap and stamps newer than the sample both
/// land next to it.
std::int64_t extendTickCount(std::uint32_t tick);

/// Starts the clock again at 0 from the current tick count (tests, after
/// replacing the tick source).
void resetClockForTests();
