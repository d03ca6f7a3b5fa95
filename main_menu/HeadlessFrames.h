#pragma once
// The frame pace of the runs without a display, which the network game keeps too.

#include <cstdint>

namespace headlessframes {

/// The simulated milliseconds between two frames of the headless run.
inline constexpr std::int64_t kFrameMs = 70;
/// Frames without a tick after which the run gives up (the handshake takes a few).
inline constexpr std::int32_t kMaxIdleFrames = 16;

}  // namespace headlessframes
