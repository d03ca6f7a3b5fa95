#pragma once
// What the wrist computer shows when it next opens. Callers set it, then ask
// the World's handler to open the screen; the screen keeps it up to date, so
// a reopened wrist computer comes back where the player left it.

#include <cstdint>

#include "engine/string/String.h"

struct WKavdex {
    /// Pages: 0 and 1 the briefings, 2 the dialogue records, 3 the map, 4 the archives.
    static constexpr std::int32_t kBriefingsPage = 1;
    static constexpr std::int32_t kDialoguePage = 2;
    static constexpr std::int32_t kMapPage = 3;
    static constexpr std::int32_t kArchivesPage = 4;

    struct Memory {
        /// The page the screen opens on.
        std::int32_t page = kDialoguePage;
        /// 1: the page shows its list; 0: the entry selectedEntry.
        std::int32_t showingList = 0;
        /// The entry shown while showingList is 0.
        std::int32_t selectedEntry = 0;
        /// Opened at mission start: its button starts the mission and closes it.
        bool startMissionMode = false;
    };
    static Memory& remembered();
    /// The briefing speech to play at the next draw, which empties it; the
    /// World sets it when it loads a mission with a briefing.
    static String pendingSpeech;
    /// Back to a fresh screen (tests).
    static void resetForTests() {
        remembered() = Memory();
        pendingSpeech = String();
    }
};
