#pragma once
// What the world map screen tests share: the world map view's fixture (a
// headless window manager, the running campaign, fixed clocks, the text
// tables and pictures), a client, the screen on the window manager, and the
// engine tick count under the test's hand so that the 100 ms guard can pass.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "campaign/world_map/tests/WorldMapFixture.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/Language.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"
#include "platform/os/Os.h"

namespace campaignscreentest {

constexpr std::uint16_t kControl = 8;
constexpr std::uint16_t kAlt = 0x40;
constexpr std::uint16_t kAutoRepeat = 0x2000;
constexpr std::uint8_t kEscape = 11;
constexpr std::uint8_t kLeft = 24;
constexpr std::uint8_t kLetterL = 76;
constexpr std::uint8_t kLetterR = 82;
constexpr std::uint8_t kLetterS = 83;

class CampaignScreenTest : public worldmaptest::WorldMapTest {
protected:
    CampaignScreenTest() {
        platform::setTickSource([this] { return ticks; });
        resetClockForTests();
        timeManager().resetForTests();
        for (int month = 0; month < 12; ++month) pictures.set(numbered("gui/misc/months/", month), picture(10 + month));
        for (int hour = 0; hour < 24; ++hour) pictures.set(numbered("gui/misc/hourdial/", hour), picture(40 + hour));
        Language::interfaceTexts.insert(String("toughguyError"), String("Not in tough-guy mode"));
        Language::gameTexts.insert(String("mission_noQuickSave"), String("No quick save yet"));
    }
    ~CampaignScreenTest() override {
        WCampaignWindow::setMenuRunnerForTests(nullptr);
        delete screen;
        screen = nullptr;
        manager.flushDeletes();
        Language::interfaceTexts.clear();
        Language::gameTexts.clear();
        timeManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    static std::string numbered(const char* folder, int index) {
        return std::string(folder) + (index < 10 ? "0" : "") + std::to_string(index) + ".zar";
    }
    /// A picture whose width tells which file it came from.
    static std::string picture(int width) {
        return worldmaptest::zarBytes(*worldmaptest::solidPicture(Point(width, 4), Color(0, 0, 255, 255)));
    }

    WCampaignWindow& openScreen() {
        delete screen;
        screen = new WCampaignWindow(&manager, client, nullptr);
        return *screen;
    }
    /// Lets the engine clock run past the guard and fires the due timers.
    void passGuard() {
        ticks += WCampaignWindow::kGuardMs + 1;
        timeManager().processEvents();
    }
    bool press(std::uint8_t key, std::uint16_t modifiers) { return screen->onKeyPress(key, 0, modifiers); }

    Client client;
    WCampaignWindow* screen = nullptr;
    std::uint32_t ticks = 5000;
};

}  // namespace campaignscreentest
