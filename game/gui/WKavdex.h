#pragma once
// The wrist computer's screen as far as the items ask it: what it shows when
// it next opens. Callers set it, then ask the World's handler to open the
// screen.

#include <cstdint>

struct WKavdex {
    /// The page of the mission's dialogue entries.
    static constexpr std::int32_t kDialoguePage = 2;

    struct Memory {
        /// The page the screen opens on.
        std::int32_t page = 0;
        /// The page's own state (which list of the page is shown).
        std::int32_t state = 0;
        /// The entry of the list that is selected.
        std::int32_t selectedEntry = 0;
        /// Opened at mission start over the mission's fresh data entries.
        bool startMissionMode = false;
    };
    static Memory& remembered();
    /// Back to a fresh screen (tests).
    static void resetForTests() { remembered() = Memory(); }
};
