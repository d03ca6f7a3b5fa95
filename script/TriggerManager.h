#pragma once
// The mission's triggers, embedded in the World, which runs them once per
// tick. The conditions and actions come with the trigger system; until then
// the manager holds none and counts its runs.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"

class TriggerManager {
public:
    /// Runs the mission's triggers once (the World calls it every tick).
    void update();
    /// Removes every trigger at the end of a mission.
    void clear();

    /// Records the speech event and evaluates the triggers that wait for one.
    void fireSpeechEvent(const String& name);
    /// The speech events fired since the last clear, oldest first.
    const std::vector<String>& firedSpeechEvents() const { return firedSpeechEvents_; }

    /// Runs since the last clear.
    std::int32_t updateCount() const { return updateCount_; }

private:
    std::int32_t updateCount_ = 0;
    std::vector<String> firedSpeechEvents_;
};
