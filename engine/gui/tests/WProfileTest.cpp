/*
 * Checks the profiler window: its list of sections sorted by cost, its scrolling graph of shares,
 * its frame mode and its update timer. Time is simulated: the fixture supplies the cycle counter,
 * and charge() moves it between a section's start and stop, so each share is known exactly. The
 * profiler, the time manager and the cycle source are global, so the fixture resets them before
 * and after each test. The drawing tests add a style with a recording font and compare the text
 * with the row beneath it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WProfile.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/profile/Profile.h"
#include "engine/style/Style.h"
#include "engine/time/TimeManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "platform/os/Os.h"

namespace {

using controltest::ControlTest;

// Sections that outlive every window, as the program's own do.
Profile gBig("test: big");
Profile gSmall("test: small");
Profile gLongNamed("test: a section whose name is far longer than its row");

/// Charges cycles to the sections from a clock the test moves.
class ProfileWindowTest : public ControlTest {
protected:
    ProfileWindowTest() {
        Profiler::resetForTests();
        // The source captures this fixture and reads cycles_, so the destructor must remove it
        // before the fixture goes.
        platform::setCycleSource([this] { return cycles_; });
        timeManager().resetForTests();
    }
    // The windows go first, while the timers and the profiler they use are still in place. The
    // cycle source is removed last, after profiling has been switched off.
    ~ProfileWindowTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        manager.flushDeletes();
        timeManager().resetForTests();
        while (Profiler::on()) Profiler::disable();
        Profiler::resetForTests();
        platform::setCycleSource(nullptr);
    }
    void charge(Profile& section, std::uint64_t cycles) {
        // The clock moves only between start and stop, so the section gains exactly the cycles
        // given and no other time passes.
        section.start();
        cycles_ += cycles;
        section.stop();
    }
    const Image32& graph(const WProfile& window) const { return window.graphImage(); }
    /// The rows of the column that are neither black nor white.
    static std::vector<std::int32_t> dots(const Image32& image, std::int32_t column) {
        // Only opaque black is left out, so a white pixel is returned as well. An empty result
        // means that nothing was plotted in the column.
        std::vector<std::int32_t> ys;
        for (std::int32_t y = 0; y < image.height(); ++y) {
            const Color c = image.getPixel(Point(column, y));
            if (!(c == Color(0, 0, 0, 255))) ys.push_back(y);
        }
        return ys;
    }
    std::int32_t rowOf(const WProfile& window, const Profile& section) const {
        for (std::size_t i = 0; i < window.sections().size(); ++i)
            if (window.sections()[i] == &section) return static_cast<std::int32_t>(i);
        // A section that is not listed gives -1, and itemAt(-1) gives null, so a row looked up
        // this way can be null.
        return -1;
    }

    std::uint64_t cycles_ = 1000;
};

TEST_F(ProfileWindowTest, ctrlAltPOpensAWindowListingTheSectionsLargestFirst) {
    Profiler::enable();
    // Charged smallest first, so the order found in the window comes from sorting and not from the
    // order of the calls.
    charge(gSmall, 100);
    charge(gBig, 300);
    KeyPressEvent key(0, 0, 80, keymod::kControl | keymod::kAlt);
    manager.evtKeyPress(&key);
    auto* window = dynamic_cast<WProfile*>(manager.lastChild());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->rect(), Rect(-65, 70, 365, 230)) << "430 x 160, centred in the 300 x 300 root";
    EXPECT_EQ(window->graphRect(), Rect(233, 23, 424, 153));
    EXPECT_EQ(window->graphImage().size(), Point(191, 130));
    ASSERT_GE(window->sections().size(), 2u);
    EXPECT_EQ(window->sections()[0], &gBig);
    EXPECT_EQ(window->sections()[1], &gSmall);
    EXPECT_EQ(rowOf(*window, WProfile::ownSection()), -1) << "its own section is left out";
    EXPECT_EQ(window->listBox()->items().size(), window->sections().size());
    const auto* first = static_cast<WProfileItem*>(window->listBox()->itemAt(0));
    EXPECT_EQ(first->barColor(), ColorVector(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(first->height(), 12);
    EXPECT_EQ(WProfile::rowColor(4), ColorVector(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(WProfile::rowColor(5), ColorVector(0.5f, 0.5f, 0.5f));
    KeyPressEvent again(0, 0, 80, keymod::kControl | keymod::kAlt);
    manager.evtKeyPress(&again);
    EXPECT_NE(manager.lastChild(), window) << "any number may be open";
}

TEST_F(ProfileWindowTest, theGraphPlotsSharesAndWrapsAfterItsWidth) {
    Profiler::enable();
    auto* window = new WProfile(&manager);
    charge(gBig, 1000);
    // The section was charged after the window had opened, so the list has to be sorted again
    // before gBig can be expected in the first row.
    window->onSort(nullptr);
    ASSERT_EQ(window->sections()[0], &gBig);
    window->updateGraph();
    EXPECT_EQ(dots(graph(*window), 0), std::vector<std::int32_t>{0}) << "the whole time: the top row";
    // Color takes blue first here, so this is the same red as the ColorVector(1, 0, 0) of the
    // first row's bar.
    EXPECT_EQ(graph(*window).getPixel(Point(0, 0)), Color(0, 0, 255, 255)) << "red, the first row's colour";
    EXPECT_EQ(graph(*window).getPixel(Point(2, 5)), Color(255, 255, 255, 255)) << "the white band";
    window->listBox()->selectIndex(0, false);
    window->updateGraph();
    EXPECT_EQ(graph(*window).getPixel(Point(1, 0)), Color(255, 255, 255, 255)) << "the selected trace in white";
    // Two updates are done already and these 189 bring the total to 191. The column then stands at
    // 191, one past the last, and goes back to 0 only when the next update draws, which leaves it
    // at 1.
    for (int i = 2; i < 191; ++i) window->updateGraph();
    EXPECT_EQ(window->graphColumn(), 191);
    window->updateGraph();
    EXPECT_EQ(window->graphColumn(), 1) << "back to column 0 after 191 updates";
}

TEST_F(ProfileWindowTest, withProfilingOffEveryShareIsZeroAndNoDotIsDrawn) {
    auto* window = new WProfile(&manager);
    window->updateGraph();
    EXPECT_TRUE(dots(graph(*window), 0).empty()) << "a share of 0 leaves no dot";
    window->tickAll();
    for (WListItem* item : window->listBox()->items()) EXPECT_EQ(static_cast<WProfileItem*>(item)->percent(), 0);
}

TEST_F(ProfileWindowTest, frameModeUpdatesEveryTickAndEndsTheFrame) {
    Profiler::enable();
    auto* window = new WProfile(&manager);
    EXPECT_EQ(window->updateTimer().period, WProfile::kUpdatePeriodMs);
    // The check box is found by its type among the window's children. Its change arrives as an
    // event, so frame mode is on only once flush() has run.
    for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
        if (auto* box = dynamic_cast<WCheckBox*>(child)) box->setChecked(true, true);
    }
    flush();
    ASSERT_TRUE(window->frameMode());
    charge(gBig, 500);
    // One tick is enough for an update here, without waiting for the timer's period. The shares
    // are taken before the counts are cleared: the row shows 100 percent although cycles() is 0
    // again. The smoothed value moves halfway from 0 to 500, which gives 250.
    window->tickAll();
    EXPECT_EQ(window->graphColumn(), 1);
    EXPECT_EQ(gBig.cycles(), 0u) << "the frame's counts start again";
    EXPECT_EQ(gBig.smoothedCycles(), 250u);
    const auto* row = static_cast<WProfileItem*>(window->listBox()->itemAt(rowOf(*window, gBig)));
    EXPECT_EQ(row->percent(), 100);
}

TEST_F(ProfileWindowTest, closingRemovesTheUpdateTimer) {
    // Compared with a count taken beforehand, so entries that are not the window's do not matter.
    // A timer left behind would go on firing for a deleted window.
    const std::size_t before = timeManager().repeatEntryCount();
    auto* window = new WProfile(&manager);
    EXPECT_EQ(timeManager().repeatEntryCount(), before + 1);
    window->closeCancel(nullptr);
    manager.flushDeletes();
    EXPECT_EQ(timeManager().repeatEntryCount(), before);
}

/// The window drawn in a style whose font measures every letter alike.
class ProfileWindowDrawTest : public ProfileWindowTest {
protected:
    ProfileWindowDrawTest() : style(makeRef<Style>()), font(makeRef<controltest::FakeFont>()) {
        font->retain();  // the style's reference
        style->font_normal = font.get();
        manager.setStyle(style.get());
    }
    ~ProfileWindowDrawTest() override {
        // The windows go before the style they point at.
        while (WWindow* child = manager.firstChild()) delete child;
        // The base destructor also deletes the windows, but by then style and font, members of
        // this class, are already gone. So the windows have to be cleared here first.
        manager.flushDeletes();
        manager.setStyle(nullptr);
    }

    Ref<Style> style;
    Ref<controltest::FakeFont> font;
};

TEST_F(ProfileWindowDrawTest, aSectionNameLongerThanItsRowEndsInDotsInsideTheRow) {
    auto* window = new WProfile(&manager);
    const auto* row = static_cast<WProfileItem*>(window->listBox()->itemAt(rowOf(*window, gLongNamed)));
    ASSERT_NE(row, nullptr);
    Image32 target(Point(row->width(), row->height()));
    DrawContext context(&target, Rect(0, 0, row->width(), row->height()));
    const_cast<WProfileItem*>(row)->draw(context);
    ASSERT_EQ(font->drawn.size(), 2u) << "the share, then the name";
    const std::string& name = font->drawn[1].text;
    // The first 12 characters must survive the cut. How many more are kept depends on the row's
    // width, so only the start, the dots and the right margin of 2 are checked.
    EXPECT_EQ(name.substr(0, 12), "test: a sect");
    EXPECT_EQ(name.substr(name.size() - 3), "...");
    EXPECT_LE(font->drawn[1].pen.x + font->textSize(String(name.c_str())).x, row->width() - 2);
}

// Each row's texts read on the part of the row drawn under them: a busy
// section's over its bar, an idle one's over the dim rest, a chosen row's too.
TEST_F(ProfileWindowDrawTest, everyRowsTextsStandOutFromTheRowUnderThem) {
    Profiler::enable();
    charge(gBig, 300);
    charge(gSmall, 100);
    auto* window = new WProfile(&manager);
    const auto check = [&](const char* state) {
        for (WListItem* item : window->listBox()->items()) {
            auto* row = static_cast<WProfileItem*>(item);
            Image32 target(Point(row->width(), row->height()));
            DrawContext context(&target, Rect(0, 0, row->width(), row->height()));
            // The font keeps adding to its record, so it is emptied to leave only this row's
            // texts.
            font->drawn.clear();
            row->draw(context);
            ImageLock lock(target);
            for (const controltest::FakeFont::Drawn& text : font->drawn) {
                // The letters are not drawn: the pixel under the text's middle is the row's ground.
                const std::int32_t middle = text.pen.x + font->textSize(String(text.text.c_str())).x / 2;
                // A text's middle may lie outside the row, so x is held to 0 to width - 1 to read
                // a pixel that exists. The colour is then scaled from 0-255 to 0-1 to match the
                // text's ColorVector.
                const Color ground = target.getPixel(Point(std::clamp(middle, 0, row->width() - 1), row->height() / 2));
                const ColorVector under(ground.r / 255.0f, ground.g / 255.0f, ground.b / 255.0f);
                EXPECT_GE(guicolour::contrast(text.colour, under), 3.0)
                    << state << ": \"" << text.text << "\" at " << row->percent() << "%";
            }
        }
    };
    // Both loops in the check pass silently when they have nothing to visit, so the number of rows
    // is made certain first.
    ASSERT_GE(window->listBox()->items().size(), 3u) << "a busy, a smaller and an idle section";
    check("as it opens");
    window->listBox()->select(window->listBox()->items().front(), false);
    check("the busiest chosen");
}

}  // namespace
