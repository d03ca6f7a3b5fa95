#pragma once
// The mission's triggers, embedded in the World, which runs them once per
// tick. The conditions and actions come with the trigger system; until then
// a trigger is its name and timing state, the manager keeps the list a
// mission carries and counts its runs.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"

class BIStream;
class BOStream;

/// One trigger as far as it exists yet: name and timing state ("<Trigger>").
struct Trigger {
    static constexpr std::int32_t kVersion = 4;

    /// "<Trigger>" versions 1 to 4; false for another tag and for a trigger
    /// that holds conditions or actions, which cannot be built yet.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    String name;
    /// Seconds between two checks.
    float checkInterval = 0.0f;
    /// World seconds of the next check.
    float nextCheckTime = 0.0f;
    std::uint8_t active = 1;
    std::uint8_t repeat = 0;
};

class TriggerManager {
public:
    /// The most triggers a stored list may claim.
    static constexpr std::uint32_t kMaxTriggers = 1u << 16;

    /// Runs the mission's triggers once (the World calls it every tick).
    void update();
    /// Removes every trigger at the end of a mission.
    void clear();
    /// Every trigger reset and the manager marked to run (the next game of a series).
    void rearm();

    /// "<TriggerManager>": empties the list, then reads the stored triggers.
    /// A count that the bytes left cannot hold creates none and fails.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    /// Records the speech event and evaluates the triggers that wait for one.
    void fireSpeechEvent(const String& name);
    /// The speech events fired since the last clear, oldest first.
    const std::vector<String>& firedSpeechEvents() const { return firedSpeechEvents_; }

    /// Runs since the last clear.
    std::int32_t updateCount() const { return updateCount_; }
    std::int32_t rearmCount() const { return rearmCount_; }
    std::vector<Trigger>& triggers() { return triggers_; }

    /// Set when an action left the mission (every trigger cleared): the pass
    /// under way must not touch its action again.
    bool aborted = false;

private:
    std::int32_t updateCount_ = 0;
    std::int32_t rearmCount_ = 0;
    std::vector<String> firedSpeechEvents_;
    std::vector<Trigger> triggers_;
};
