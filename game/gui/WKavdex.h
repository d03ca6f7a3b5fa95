#pragma once
// The wrist computer's screen as far as the items ask it: what it shows when
// it next opens. Callers set it, then ask the World's handler to open the
// screen.

#include <cstdint>

struct WKavdex {
    struct Memory {
        /// The page the screen opens on.
        std::int32_t page = 0;
        /// The page's own state (which list of the page is shown).
        std::int32_t state = 0;
        /// The entry of the list that is selected.
        std::int32_t selectedEntry = 0;
    };
    static Memory& remembered();
    /// Back to a fresh screen (tests).
    static void resetForTests() { remembered() = Memory(); }
};
