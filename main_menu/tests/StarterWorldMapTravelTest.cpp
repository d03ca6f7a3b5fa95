// The starter campaign's world map as a player travels it through the front
// end: a click across the river where no way leads stops the party on the
// near bank, and the line under the map says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/Language.h"
#include "common/WQELText.h"
#include "engine/font/FontManager.h"
#include "engine/image/Image.h"
#include "engine/style/DefaultStyle.h"
#include "main_menu/tests/CampaignRunFixture.h"

namespace campaignrun {
namespace {

/// The starter interface texts, as the program reads them at its start, for the run.
class InterfaceTextsKept {
public:
    InterfaceTextsKept() {
        std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / "locale/gui/gui_text.txt", std::ios::binary);
        const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Language::interfaceTexts = Dictionary();
        parsed = Language::interfaceTexts.parse(table.c_str(), String("gui_text.txt"));
    }
    ~InterfaceTextsKept() { Language::interfaceTexts = Dictionary(); }
    InterfaceTextsKept(const InterfaceTextsKept&) = delete;
    InterfaceTextsKept& operator=(const InterfaceTextsKept&) = delete;

    bool parsed = false;
};

/// The game's own console font and colours for the run, which the line under the map is drawn in.
class ConsoleFontKept {
public:
    explicit ConsoleFontKept(Style& style) : style_(style) {
        const DefaultStyle starter;
        style.color_consoleGreen = starter.color_consoleGreen;
        style.font_console = starter.font_console;
        if (style.font_console != nullptr) style.font_console->retain();
    }
    ~ConsoleFontKept() {
        if (style_.font_console != nullptr) style_.font_console->release();
        style_.font_console = nullptr;
    }
    ConsoleFontKept(const ConsoleFontKept&) = delete;
    ConsoleFontKept& operator=(const ConsoleFontKept&) = delete;

private:
    Style& style_;
};

// The river runs at about x 444..472 at y 200 on the starter map, away from
// its one bridge. A click into the water from the west bank
// takes the party as near as it can get: it stops on the bank, and the line
// under the map, drawn in the console's green, says no way leads there.
TEST_F(CampaignRunTest, aClickIntoTheRiverStopsThePartyOnTheBankAndTheLineUnderTheMapSaysWhy) {
    const InterfaceTextsKept texts;
    ASSERT_TRUE(texts.parsed);
    const ConsoleFontKept font(style);
    ASSERT_NE(style.font_console, nullptr) << "the starter console font";
    ASSERT_TRUE(writeCampaignSave(3, Point(420, 200)));

    int frames = 0;
    bool clicked = false, travelled = false, stopped = false;
    float stoppedAtX = 0.0f;
    std::string lineText, said;
    bool lineShown = false;
    int greenPixels = 0;
    loop.eachFrame = [&] {
        WCampaignWindow* screen = openCampaignWindow();
        if (screen == nullptr || loop.quitting) return;
        ++frames;
        // The screen ignores input for its first 100 ms.
        if (!clicked) {
            if (frames < 10) return;
            // The way alone is under test: nothing meets the party on it.
            for (auto& column : theCampaign->grid) {
                for (CampaignTile& tile : column) {
                    std::fill(tile.forceWeights.begin(), tile.forceWeights.end(), 0);
                    std::fill(tile.specialWeights.begin(), tile.specialWeights.end(), 0);
                }
            }
            clicked = true;
            clickMapPoint(manager, *screen, 458.0f, 200.0f);
            return;
        }
        if (screen->worldView()->isTravelling()) {
            travelled = true;
            return;
        }
        if (!stopped) {
            stopped = true;
            stoppedAtX = theCampaign->partyX;
            return;
        }
        // A frame later the line stands drawn: read it and leave.
        said = Language::interfaceTexts.lookup(String("worldMap_noWay")).c_str();
        if (WQELText* line = screen->savedLine()) {
            lineShown = line->isVisible();
            lineText = line->text().c_str();
            const Point origin = line->screenOrigin();
            const auto byte = [](float channel) {
                return static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
            };
            const ColorVector& green = style.color_consoleGreen;
            Image* shown = display->getScreenImage();
            ImageLock lock(*shown);
            for (int y = origin.y; y < origin.y + line->height(); ++y) {
                for (int x = origin.x; x < origin.x + line->width(); ++x) {
                    const Color c = shown->getPixel(Point(x, y));
                    if (std::abs(c.r - byte(green.r)) < 8 && std::abs(c.g - byte(green.g)) < 8 &&
                        std::abs(c.b - byte(green.b)) < 8)
                        ++greenPixels;
                }
            }
        }
        screen->close(WCampaignWindow::kLeave);
        loop.quitting = true;
    };
    playSave();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(travelled) << "the party set off towards the click";
    ASSERT_TRUE(stopped);
    EXPECT_GT(stoppedAtX, 425.0f) << "it went towards the river";
    EXPECT_LT(stoppedAtX, 446.0f) << "and stopped on the near bank";
    EXPECT_TRUE(lineShown) << "the line under the map says why";
    EXPECT_NE(said.find("No way leads there"), std::string::npos) << said;
    EXPECT_EQ(lineText, said);
    EXPECT_GT(greenPixels, 30) << "the line is drawn in the console's green";
}

}  // namespace
}  // namespace campaignrun
