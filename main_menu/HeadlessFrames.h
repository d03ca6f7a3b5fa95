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
/// A load pumps the window's messages, which may have taken the request
/// already: the program then quits, and the run ends all the same.
inline bool endRequested() {
    const WWindow* root = frontEndState().guiRoot;
    WWindowManager* manager = root != nullptr ? root->windowManager() : nullptr;
    ApplicationLoop* application = manager != nullptr ? manager->application() : nullptr;
    if (application != nullptr && application->quitting()) return true;
    if (platform::takeCloseRequest() == platform::CloseRequest::None) return false;
    if (application != nullptr) application->quit();
    return true;
}

}  // namespace headlessframes
