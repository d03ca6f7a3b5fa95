// The starter data's roller texts as a player sees them open: each picture
// shows alone at first, the first line coming up from the bottom of the
// screen, and no line runs flush against the picture's left edge.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/display/Display.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"
#include "main_menu/WCreditsRoller.h"
#include "main_menu/WMainMenu.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

// Opens four rollers in turn over the main menu within one 800 by 600 run of the program and
// measures where each one's text first shows. The measurement compares the screen's pixels with
// the backdrop loaded separately, so a case's picture must be the one its roller draws. The
// results outlive the run and are judged after it ends, each under its case's name.
struct RollerCase {
    const char* name;
    const char* picture;
    std::function<WCreditsRoller*(WWindow*)> open;
};

/// Where the screen shows other pixels than the picture: the topmost row and leftmost column (-1: none).
struct TextReach {
    int top = -1;
    int left = -1;
};

// Both fields stay -1 when there is no screen image, the picture fails to load or nothing differs,
// and -1 fails the test's lower bounds, so a blank result cannot pass.
TextReach textOverPicture(WWindowManager& windows, const char* picture) {
    TextReach reach;
    Image* screen = windows.display() != nullptr ? windows.display()->getScreenImage() : nullptr;
    const Ref<Image> back = imageFormatManager().getImage(String(picture), false);
    if (screen == nullptr || !back) return reach;
    screen->beginPixelAccess();
    for (int y = 0; y < back->height() && y < screen->height(); ++y) {
        for (int x = 0; x < back->width() && x < screen->width(); ++x) {
            const Color shown = screen->getPixel(Point(x, y));
            const Color drawn = back->getPixel(Point(x, y));
            // The three channel differences are summed to tolerate small deviations: 20, 20 and 19
            // make 59 and count as picture, 20 each make 60 and count as text.
            if (std::abs(shown.r - drawn.r) + std::abs(shown.g - drawn.g) + std::abs(shown.b - drawn.b) < 60) continue;
            // Rows run downwards, so the first hit is the topmost; the leftmost column needs the
            // minimum over all rows.
            if (reach.top < 0) reach.top = y;
            if (reach.left < 0 || x < reach.left) reach.left = x;
        }
    }
    screen->endPixelAccess();
    return reach;
}

class RollerTextsTest : public sweep::SweepFixture {};

TEST_F(RollerTextsTest, eachTextComesUpFromTheBottomIndentedFromThePicturesEdge) {
    const RollerCase cases[] = {
        {"credits", "gui/back/render1.jpg",
         [](WWindow* parent) {
             return new WCreditsRoller(parent, String("gui/back/render1.jpg"), String("locale/gui/credits.txt"),
                                       false);
         }},
        {"quotes", "gui/back/render2.jpg", [](WWindow* parent) { return new WQuotesRoller(parent); }},
        {"screenshot captions", "gui/back/trainstation.jpg",
         [](WWindow* parent) {
             return new WCreditsRoller(parent, String("gui/back/trainstation.jpg"),
                                       String("gui/back/screenshot_captions.txt"), true);
         }},
        {"render captions", "gui/back/ratty.jpg",
         [](WWindow* parent) {
             return new WCreditsRoller(parent, String("gui/back/ratty.jpg"), String("gui/back/render_captions.txt"),
                                       true);
         }},
    };
    TextReach seen[std::size(cases)];
    const std::string failure =
        sweep::runProgram({800, 600}, [&](ScriptWindow& script, ScreenDriver&, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                // The script's steps run after this loop pass has ended, so the pointer they share
                // lives on the heap and is captured by value.
                WCreditsRoller** roller = new WCreditsRoller*(nullptr);
                script.then([&root, &cases, i, roller] { *roller = cases[i].open(findWindow<WMainMenu>(root)); });
                // Kept short, since a longer wait lets the text climb past the row checked below.
                script.settle(3);
                script.then([&windows, &cases, &seen, i, roller] {
                    // Measured before the close, while the roller is still on screen.
                    seen[i] = textOverPicture(windows, cases[i].picture);
                    (*roller)->close(0);
                    // Frees only the shared pointer's slot, not the roller.
                    delete roller;
                });
                script.settle(2);
            }
        });
    EXPECT_EQ(failure, "");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Row 450 of 600 starts the bottom quarter.
        EXPECT_GE(seen[i].top, 450) << "the text starts at the bottom, the picture shown whole first";
        EXPECT_GE(seen[i].left, 40) << "no line runs along the picture's left edge";
    }
}

}  // namespace
