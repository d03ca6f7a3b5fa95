#pragma once
// A game window for the trigger action tests: it notes what the actions ask
// of it (closes, hides, the two timers, text pop-ups) and answers a viewing
// player the test chooses.

#include <vector>

#include "engine/string/String.h"
#include "game/viewer/InGameWindow.h"

namespace actiontest {

class ScriptedGameWindow : public InGameWindow {
public:
    struct Popup {
        String title;
        String text;
    };

    std::int32_t currentWindowId() const override { return kGameView; }
    void openWindow(std::int32_t) override {}
    void showPlayerList(bool) override {}
    std::int32_t run() override { return kCloseAll; }
    void closeGame(std::int32_t result) override {
        ++closes;
        closeResults.push_back(result);
    }

    Player* getViewingPlayer() override { return viewer; }
    void hideGameWindow() override { hidden = true; }
    void showGameWindow() override { hidden = false; }
    void armWorldMapExit() override { ++worldMapExits; }
    void armMovieTimer() override { ++movieTimers; }
    bool showTextPopup(const String& title, const String& text) override {
        popups.push_back({title, text});
        return opensPopups;
    }
    void readDebriefAloud() override { ++debriefReadings; }
    void showMessage(const String& text, std::int32_t, bool, std::uint32_t) override { messages.push_back(text); }

    Player* viewer = nullptr;
    /// Whether showTextPopup opens a pop-up (the headless window opens none).
    bool opensPopups = true;
    int closes = 0;
    /// The result of each close, in order.
    std::vector<std::int32_t> closeResults;
    bool hidden = false;
    int worldMapExits = 0;
    int movieTimers = 0;
    int debriefReadings = 0;
    std::vector<Popup> popups;
    std::vector<String> messages;
};

}  // namespace actiontest
