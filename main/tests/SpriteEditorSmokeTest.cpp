// The sprite editor in the program's real window on a private X server, over
// the starter data: with the starter character's sprite open, the screen
// shows the preview's background, its blue and red grid lines and the
// editor's labels. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/font/Font.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "sprite/WSpriteBox.h"
#include "sprite/WSpriteEditor.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// Takes the screen after some frames, then closes the editor.
class SpriteEditorScreenGrab : public WWindow {
public:
    // The empty rectangle gives the window no area of its own: it is there for its ticks, and
    // grab_ runs from one of them.
    SpriteEditorScreenGrab(WWindow* parent, WSpriteEditor* editor, std::function<void()> grab)
        : WWindow(parent, Rect()), editor_(editor), grab_(std::move(grab)) {}
    void tick() override {
        // Frames 1 to 19 only pass, which leaves the editor time to be drawn. The counter meets 20
        // once, so the grab and the closing cannot run twice. The grab goes first because it needs
        // the editor still on the screen.
        if (++frames_ != 20) return;
        grab_();
        editor_->close(16);
        close(0);
    }

private:
    WSpriteEditor* editor_;
    std::function<void()> grab_;
    int frames_ = 0;
};

// Packs a colour as 0xRRGGBB so that it can be compared word for word with the pixels of a screen
// image. Fractions are cut, not rounded: (1, 0.5, 0) gives 0xFF7F00, as 127.5 becomes 127.
std::uint32_t screenWord(const ColorVector& colour) {
    // Clamping comes before the cast: a channel above 1 would otherwise spill into its neighbour's
    // bits, and a negative float has no defined conversion to an unsigned type.
    const auto channel = [](float v) { return static_cast<std::uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f); };
    return channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

class SpriteEditorSmokeTest : public apptest::AppFixture {};

/// Opens the editor's drop lists frame by frame: at frame 10 the Animations
/// and Sequences menus, at frame 20 a screen grab and the key-frame menu in
/// their place, at frame 30 a second grab, then the editor closes.
class SpriteEditorMenuSteps : public WWindow {
public:
    using Grab = std::function<void(int)>;
    SpriteEditorMenuSteps(WWindow* parent, WSpriteEditor* editor, Grab grab)
        : WWindow(parent, Rect()), editor_(editor), grab_(std::move(grab)) {}
    void tick() override {
        ++frames_;
        if (frames_ == 10) {
            // Both menus are left open together, so the first grab can show the two of them at
            // once.
            editor_->onAnimationsMenu();
            editor_->onSequencesMenu();
        } else if (frames_ == 20) {
            // Ten frames have passed since the menus were opened, time for them to be drawn; the
            // grab must come before closeMenus() takes them away.
            grab_(0);
            // Without this the second grab would still show the first two menus, which the test's
            // last check rules out.
            closeMenus();
            editor_->onKeyFrameMenu();
        } else if (frames_ == 30) {
            grab_(1);
            closeMenus();
            editor_->close(16);
            close(0);
        }
    }

private:
    // Picks the drop lists out of the editor's direct children by their type, so the editor's
    // other widgets stay open and no menu pointers have to be kept.
    void closeMenus() {
        for (WWindow* w = editor_->firstChild(); w != nullptr; w = w->next())
            if (dynamic_cast<WPullDown*>(w) != nullptr) w->close(0);
    }
    WSpriteEditor* editor_;
    Grab grab_;
    int frames_ = 0;
};

TEST_F(SpriteEditorSmokeTest, theAnimationsSequencesAndKeyFrameDropListsOpenAtTheirPlaces) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // The callback below fills these locals by reference while programrun::run() is under way.
    // They must therefore outlive that call, and the checks on them can only follow it.
    std::uint32_t panel = 0;
    std::vector<std::uint32_t> grabs[2];
    int width = 0, height = 0;
    setFrontEndForTests([&](WWindowManager* windows) {
        // A failed ASSERT leaves only this callback, not the test; the sizes then stay 0 and the
        // checks after the run fail as well.
        ASSERT_NE(windows, nullptr);
        WSpriteEditor* editor = openSpriteEditor(windows->root(), [] {});
        editor->openPath = "sprites/skirmisher.spr";
        editor->openSprite();
        // The style is reached through the window manager, so the colour is copied out here for
        // use after the run.
        panel = screenWord(windows->style()->color_panelFace);
        // Created before execute(), so that its frame count advances while the editor is running
        // and ends by closing it.
        new SpriteEditorMenuSteps(windows->root(), editor,
                                  [&](int n) { platform::xtest::screenImage(grabs[n], width, height); });
        editor->execute();
    });
    programrun::run(programrun::starterData());

    // These three checks guard the indexing in panelShare(), which uses one width for both grabs;
    // an empty or smaller grab would be read past its end.
    ASSERT_EQ(width, screenprobe::kWidth);
    ASSERT_EQ(height, screenprobe::kHeight);
    ASSERT_EQ(grabs[1].size(), grabs[0].size());
    // The share of panel-coloured pixels in an editor rectangle of a grab
    // (the 800 x 600 screen fills 1024 x 768).
    const auto panelShare = [&](int grab, const Rect& r) {
        // Takes one screen pixel for each editor pixel and returns a share from 0 to 1. The
        // rectangle must not be empty, since its area is the divisor.
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                // Whole-number scaling by 1.28: editor point (604, 100) becomes screen point (773,
                // 128), which in a grab 1024 wide is word 128 * 1024 + 773 = 131845.
                const std::size_t at = static_cast<std::size_t>(y * 128 / 100) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x * 128 / 100);
                // Only an exact match counts, so the letters on a menu lower its share; that is
                // why the checks ask for half and not for nearly all.
                count += grabs[grab][at] == panel ? 1 : 0;
            }
        }
        return static_cast<double>(count) / ((r.right - r.left) * (r.bottom - r.top));
    };
    // Each menu's panel covers the preview from its left edge on; left of it the preview shows.
    EXPECT_GT(panelShare(0, Rect(604, 100, 628, 210)), 0.5) << "Animations at 600, 80";
    // This strip ends 5 pixels left of the expected edge. A menu opened at 580 instead of 600
    // would reach over 15 of its 25 columns and push the share well above 0.1.
    EXPECT_LT(panelShare(0, Rect(570, 100, 595, 210)), 0.1);
    EXPECT_GT(panelShare(0, Rect(604, 350, 628, 480)), 0.5) << "Sequences at 600, 330";
    EXPECT_LT(panelShare(0, Rect(570, 350, 595, 480)), 0.1);
    EXPECT_GT(panelShare(1, Rect(524, 410, 640, 540)), 0.5) << "Insert Key Frame at 520, 400";
    EXPECT_LT(panelShare(1, Rect(490, 410, 515, 540)), 0.1);
    // These rows end far above the key-frame menu's top at 400, so panel colour here would point
    // to the Animations menu still being open.
    EXPECT_LT(panelShare(1, Rect(624, 100, 648, 210)), 0.1) << "the first menus are gone";
}

TEST_F(SpriteEditorSmokeTest, theStarterCharacterOpensOverTheGridWithTheEditorsLabels) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    bool opened = false;
    std::uint32_t background = 0, panel = 0;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    setFrontEndForTests([&](WWindowManager* windows) {
        ASSERT_NE(windows, nullptr);
        WSpriteEditor* editor = openSpriteEditor(windows->root(), [] {});
        editor->openPath = "sprites/skirmisher.spr";
        // The result is kept and asserted after the run, so a failed load still lets the editor
        // run and be closed in the usual way.
        opened = editor->openSprite();
        // Read after openSprite() and while the editor exists; the pixels are compared with this
        // copy once the run is over.
        background = screenWord(editor->spriteBox()->backgroundColor);
        panel = screenWord(windows->style()->color_panelFace);
        new SpriteEditorScreenGrab(windows->root(), editor,
                                   [&] { platform::xtest::screenImage(pixels, width, height); });
        editor->execute();
    });
    programrun::run(programrun::starterData());

    ASSERT_TRUE(opened);
    ASSERT_EQ(width, screenprobe::kWidth);
    ASSERT_EQ(height, screenprobe::kHeight);
    // The 800 x 600 screen fills 1024 x 768: editor coordinates times 1.28.
    const auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y * 128 / 100) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x * 128 / 100)];
    };
    // The scan covers 490 by 490 editor pixels, one sample for each, which makes 240100 samples.
    int backgroundPixels = 0, bluePixels = 0, redPixels = 0;
    for (int y = 55; y < 545; ++y) {
        for (int x = 155; x < 645; ++x) {
            const std::uint32_t p = at(x, y);
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            backgroundPixels += p == background ? 1 : 0;
            // Thresholds instead of exact colours: (0, 0, 200) counts as blue, (100, 0, 200) does
            // not. No pixel can count as both, since blue needs b above 180 and red needs b below
            // 90.
            bluePixels += (b > 180 && r < 90 && g < 90) ? 1 : 0;
            redPixels += (r > 180 && b < 90 && g < 90) ? 1 : 0;
        }
    }
    // A quarter of the samples, 60025, leaves room for the character and the grid lines drawn over
    // the background.
    EXPECT_GT(backgroundPixels, 490 * 490 / 4) << "the preview's background";
    // A line one sample wide across the whole square gives 490, so a single such line is not
    // enough.
    EXPECT_GT(bluePixels, 500) << "blue grid lines";
    EXPECT_GT(redPixels, 500) << "red grid lines";
    // "Current Anim:" at (400, 5)-(500, 15): its letters differ from the panel.
    int letterPixels = 0;
    for (int y = 5; y < 15; ++y) {
        for (int x = 400; x < 500; ++x) letterPixels += at(x, y) != panel ? 1 : 0;
    }
    // The area holds 1000 samples; an empty panel would give 0.
    EXPECT_GT(letterPixels, 20) << "the \"Current Anim:\" label";
}

// Measures the menu entries inside the callback instead of grabbing the screen, so the editor is
// never executed here.
TEST_F(SpriteEditorSmokeTest, everyEntryOfTheAnimationsAndSequencesMenusIsDrawnWholeOnTheScreen) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // Entries that do not fit are gathered here and reported after the run, one failure each, so
    // one bad entry does not hide the others.
    std::vector<std::string> cut;
    std::size_t entries = 0;
    setFrontEndForTests([&](WWindowManager* windows) {
        ASSERT_NE(windows, nullptr);
        WSpriteEditor* editor = openSpriteEditor(windows->root(), [] {});
        editor->onAnimationsMenu();
        editor->onSequencesMenu();
        Font* font = windows->style()->font_normal;
        ASSERT_NE(font, nullptr);
        for (WWindow* w = editor->firstChild(); w != nullptr; w = w->next()) {
            auto* menu = dynamic_cast<WPullDown*>(w);
            if (menu == nullptr) continue;
            // A menu reaching past the left or right edge marks all its entries as cut, even those
            // whose text fits their own width.
            const bool onScreen = menu->rect().left >= 0 && menu->rect().right <= windows->root()->width();
            for (WWindow* c = menu->firstChild(); c != nullptr; c = c->next()) {
                auto* item = dynamic_cast<WPullDownItem*>(c);
                if (item == nullptr) continue;
                ++entries;
                // The entry's text starts 5 pixels in; a shortcut stands 3 pixels from its right end.
                std::int32_t needed = 5 + font->textSize(item->itemText()).x;
                // The 8 is the least gap kept between text and shortcut. A text 60 wide with a
                // shortcut 30 wide needs 5 + 60 + 8 + 30 + 3 = 106 pixels.
                if (!item->shortcutText().empty()) needed += 8 + font->textSize(item->shortcutText()).x + 3;
                if (!onScreen || needed > item->width())
                    cut.push_back(std::string(item->itemText().c_str()) + " needs " + std::to_string(needed) + " of " +
                                  std::to_string(item->width()));
            }
        }
        // No execute() and no close() here, so the callback deletes the editor itself.
        delete editor;
    });
    programrun::run(programrun::starterData());

    // Without this count the test would pass when no menu opened, as the list of cut entries would
    // be empty. Adding or removing a menu entry means changing the number.
    EXPECT_EQ(entries, 18u);
    for (const std::string& entry : cut) ADD_FAILURE() << entry;
}

}  // namespace
