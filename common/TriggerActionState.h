#pragma once
// What the trigger actions leave for the game window between ticks: whether
// the text pop-up they opened has closed, whether the queued movies have
// played, and the queue itself. The window sits below the triggers, so the
// values sit below both; the triggers' reset for tests clears them with the
// others (see resetTriggerActionState).

#include <vector>

#include "engine/string/String.h"

/// Cleared by Display World Text and Display Debrief, set when the text pop-up goes.
inline bool& textPopupClosed() {
    static bool closed = true;
    return closed;
}

/// Cleared by Play Bink, set by the game window's movie timer.
inline bool& moviesPlayed() {
    static bool played = true;
    return played;
}

/// The movie files Play Bink queued; the game window takes them when it plays them.
inline std::vector<String>& movieQueue() {
    static std::vector<String> queue;
    return queue;
}
