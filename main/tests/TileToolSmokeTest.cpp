// The tile tool in the program's real window on a private X server, over the
// starter data: F5 on the title menu opens it, and with the starter wall
// imported the preview shows its grey background, the blue bounding box and
// the yellow foot marker. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/FrontEndState.h"
#include "engine/font/Font.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"
#include "tile/WTileAnimation.h"
#include "tile/WTileMain.h"

namespace {

using screenprobe::FittedShot;

/// Presses F5 on the title menu, imports the starter wall into the tool that
/// opens, takes the screen a few frames later and leaves.
class TileToolScreenGrab : public WWindow {
public:
    // Counted in ticks of this window, to let the title menu come up before the key is pressed.
    static constexpr int kF5Frame = 25;
    // The upper limit: if no tool opens or the screen cannot be taken, the program still quits
    // here and the test fails on its flags instead of hanging.
    static constexpr int kLastFrame = 400;

    explicit TileToolScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    // Works in stages over successive frames: press F5, look for the tool among the root's
    // children, import the wall in the frame it is found, take the screen on the sixth tick after
    // that. Found at frame 27, for example, the tool is photographed at frame 33.
    void tick() override {
        ++frames_;
        if (frames_ == kF5Frame) platform::xtest::pressKey(0xFFC2);  // F5
        WWindow* root = frontEndState().guiRoot;
        if (tool_ == nullptr && root != nullptr) {
            for (WWindow* w = root->firstChild(); w != nullptr; w = w->next())
                if (auto* found = dynamic_cast<WTileMain*>(w)) tool_ = found;
            if (tool_ != nullptr) {
                opened = true;
                imported = tool_->importTileFromConfig(String("renders/tiles/wall.cfg"));
                previewRect = tool_->preview()->rect();
                foot = tool_->tile()->footPosition;
            }
        } else if (tool_ != nullptr && !took && ++toolFrames_ == 6) {
            // Tried once only: the counter moves past 6, so a failed shot is not repeated and the
            // run goes on to the last frame.
            took = shot.take();
            // Cleared before closing, so that the tool does not count as holding unsaved changes
            // from the import.
            tool_->modified = false;
            tool_->tryClose(16);
        }
        if (took || frames_ == kLastFrame) quitApplicationOf(this);
    }

    // Results for the test, which copies them out through the frontEndWith callback.
    FittedShot shot;
    bool opened = false, imported = false, took = false;
    Rect previewRect;
    Point foot;

private:
    int frames_ = 0;
    int toolFrames_ = 0;
    WTileMain* tool_ = nullptr;
};

class TileToolSmokeTest : public apptest::AppFixture {};

TEST_F(TileToolSmokeTest, f5OpensTheToolAndTheStarterWallShowsOverTheGreyWithItsBoxAndFoot) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    // Keeps the pointer in the bottom right corner, out of the preview whose pixels are counted.
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool opened = false, imported = false, took = false;
    FittedShot shot;
    Rect preview;
    Point foot;
    // Has to be registered before the run below, which is what creates the grab window and fills
    // these locals.
    programrun::frontEndWith<TileToolScreenGrab>([&](TileToolScreenGrab& grab) {
        opened = grab.opened;
        imported = grab.imported;
        took = grab.took;
        shot = grab.shot;
        preview = grab.previewRect;
        foot = grab.foot;
    });
    programrun::run(programrun::starterData());

    ASSERT_TRUE(opened) << "F5 opened no tile tool";
    EXPECT_TRUE(imported);
    ASSERT_TRUE(took);
    int grey = 0, blue = 0, yellow = 0;
    // The outer 4 pixels on each side are left out, so an edge around the preview does not enter
    // the counts.
    for (int y = preview.top + 4; y < preview.bottom - 4; ++y) {
        for (int x = preview.left + 4; x < preview.right - 4; ++x) {
            const std::uint32_t p = shot.at(x, y);
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            // The background must match exactly, 230 in each channel, while the blue and yellow of
            // the drawn marks are accepted within a range.
            grey += p == 0xE6E6E6u ? 1 : 0;
            blue += (b > 180 && r < 90 && g < 90) ? 1 : 0;
            yellow += (r > 200 && g > 200 && b < 60) ? 1 : 0;
        }
    }
    // Takes off the same 4 + 4 pixels as the loops: a preview of 200 x 100 gives 192 x 92 = 17664
    // pixels, of which more than 8832 must be grey.
    const int area = (preview.right - preview.left - 8) * (preview.bottom - preview.top - 8);
    EXPECT_GT(grey, area / 2) << "the preview's background";
    EXPECT_GT(blue, 40) << "the bounding box";
    EXPECT_GT(yellow, 10) << "the foot marker near " << foot.x << ", " << foot.y;
}

// Measures the labels instead of looking at pixels: the text's width in the label's own font is
// compared with the width of its box.
TEST_F(TileToolSmokeTest, everyLabelOfTheToolIsDrawnWholeInItsFontWithinItsBox) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::vector<std::string> cut;
    std::size_t labels = 0;
    setFrontEndForTests([&](WWindowManager* windows) {
        ASSERT_NE(windows, nullptr);
        WTileMain* tool = openTileTool(windows->root(), [] {});
        for (WWindow* child = tool->firstChild(); child != nullptr; child = child->next()) {
            auto* label = dynamic_cast<WText*>(child);
            if (label == nullptr || label->labelFont() == nullptr || label->text().empty()) continue;
            ++labels;
            const Point size = label->labelFont()->textSize(label->text());
            // Two conditions: the text fits its box, and the box ends within the tool. A text of
            // 90 in a box of 80 is reported as "needs 90 of 80"; an entry whose first number is
            // not the larger one is a box that runs past the tool's right edge.
            const bool whole = size.x <= label->width() && label->rect().right <= tool->width();
            if (!whole)
                cut.push_back(std::string(label->text().c_str()) + " needs " + std::to_string(size.x) + " of " +
                              std::to_string(label->width()));
        }
        // Comes after the loop, which still walks the tool's children.
        delete tool;
    });
    programrun::run(programrun::starterData());

    // Guards against an empty pass: with no labels found, the list of cut ones would be empty too.
    EXPECT_GT(labels, 8u);
    for (const std::string& label : cut) ADD_FAILURE() << label;
}

}  // namespace
