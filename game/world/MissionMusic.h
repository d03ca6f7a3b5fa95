#pragma once
// What the mission music controller keeps for the whole program: the ambient
// track interrupted by battle music, the battle track and the overlay last
// played. It survives from mission to mission and is never stored.

#include <cstdint>

#include "engine/string/String.h"

struct MissionMusicState {
    /// Milliseconds into the interrupted ambient track; -1 none.
    std::int32_t savedPosition = -1;
    /// Row of the battle-music table in use; -1 none.
    std::int32_t battleTrack = -1;
    std::int32_t lastOverlay = -1;
    /// World time at which the end sting starts; 0 not scheduled.
    float endStingTime = 0.0f;
    bool ambientWasPlaying = false;
    /// The ambient track started last, resumed after battle music.
    String lastAmbientTrack;
};

MissionMusicState& missionMusicState();
/// Back to the start-up state (tests).
void resetMissionMusicState();

/// The loop and end sting of a battle-music row (0 to 8), relative to the music folder.
const char* battleMusicLoop(std::int32_t row);
const char* battleMusicEndSting(std::int32_t row);
/// The ambient track of a mission's music stem (1 or 2), relative to the music folder.
String ambientMusicTrack(const String& stem, std::int32_t n);
