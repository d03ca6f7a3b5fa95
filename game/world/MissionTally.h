#pragma once
// Counts of what happened in the running mission: shots, hits, deaths, doors
// opened, traps set off or found, paths planned and the steps walked along
// them. For the run's log and the tests: nothing in the simulation reads it,
// so it is not saved (a game loaded from a save counts from its load).

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/string/String.h"

enum class MissionEvent : std::uint8_t {
    Shot,
    Hit,
    Death,
    DoorOpened,
    TrapSetOff,
    TrapFound,
    PathPlanned,
    PathStep,
};

struct MissionTally {
    static constexpr std::size_t kEventCount = 8;

    std::int64_t count(MissionEvent event) const { return counts[static_cast<std::size_t>(event)]; }
    void add(MissionEvent event) { ++counts[static_cast<std::size_t>(event)]; }
    /// "12 shots, 7 hits, 4 deaths, 1 door opened, ..." (every event, zeros too).
    String text() const;

    std::array<std::int64_t, kEventCount> counts{};
};

/// Counts one event in the current World's tally; nothing without a World.
void tallyMissionEvent(MissionEvent event);
