#pragma once
// The frame pace of the runs without a display, which the network game keeps too.

#include <cstdint>

#include "common/TriggerActionState.h"
#include "game/world/World.h"

namespace headlessframes {

/// The simulated milliseconds between two frames of the headless run.
inline constexpr std::int64_t kFrameMs = 70;
/// Frames without a tick after which the run gives up (the handshake takes a few).
inline constexpr std::int32_t kMaxIdleFrames = 16;
/// Frames a single-player World may wait on its player (a text pop-up still
/// open, queued movies unplayed) before the run gives up: ten simulated minutes.
inline constexpr std::int32_t kMaxReadingFrames = static_cast<std::int32_t>(600'000 / kFrameMs);

/// The World holds its ticks for its player, who can still let it go on: such
/// a frame is no sign of a stalled run.
inline bool waitsOnReader(const World& world) {
    return world.multiplayer == 0 && !world.replaying && (!textPopupClosed() || !moviesPlayed());
}

}  // namespace headlessframes
