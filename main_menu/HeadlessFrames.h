#pragma once
// The frame pace of the runs without a display, which the network game keeps too.

#include <cstdint>

#include "common/FrontEndState.h"
#include "common/TriggerActionState.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "game/world/World.h"
#include "platform/os/Os.h"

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

/// A termination request (SIGTERM, SIGHUP) reached a run that nobody
/// watches: true, and the program ends as Exit does once the run returns.
inline bool endRequested() {
    if (platform::takeCloseRequest() == platform::CloseRequest::None) return false;
    const WWindow* root = frontEndState().guiRoot;
    WWindowManager* manager = root != nullptr ? root->windowManager() : nullptr;
    if (manager != nullptr && manager->application() != nullptr) manager->application()->quit();
    return true;
}

}  // namespace headlessframes
