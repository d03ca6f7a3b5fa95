/*
 * Drives a progress screen by hand: a settable clock decides when a new fraction may run a frame,
 * files held in memory supply the pictures, and a fixed seed decides which one is shown. The tests
 * feed in times, fractions, sizes and input, then compare frame counts, rectangles, pixels and
 * captions. Clock, seed and managers outlive a single screen, so the fixture sets them up before
 * one is built and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/Language.h"
#include "common/WQELStatus.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/gui/tests/PressCounter.h"
#include "tests/support/MemoryFiles.h"

namespace {

using widgettest::solidZar;

/// A 640 x 480 screen, wait pictures of 320 x 200 and a clock set by hand.
class QELStatusTest : public dialogtest::DialogTest {
protected:
    QELStatusTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        for (int n = 1; n <= 7; ++n)
            files.set("gui/wait/wait" + std::to_string(n) + ".jpg", solidZar(Point(320, 200), Color(9, 9, 9, 255)));
        // The lambda reads a member through this, so the clock must be taken away before the
        // fixture is gone; the destructor does that first.
        WQELStatus::setClockForTests([this] { return now; });
        WQELStatus::setWaitSeedForTests(0);
        WQELStatus::resetForTests();
    }
    ~QELStatusTest() override {
        WQELStatus::setClockForTests(nullptr);
        WQELStatus::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    /// Sets the fraction at a time; answers whether a frame ran.
    bool fractionAt(WQELStatus& status, std::int64_t time, float fraction) {
        // The time has to be set before setFraction, which decides by the clock whether to run a
        // frame.
        now = time;
        const int before = loop.singleFrames;
        status.setFraction(fraction);
        return loop.singleFrames != before;
    }

    testsupport::MemoryFiles files;
    std::int64_t now = 1000;
};

TEST_F(QELStatusTest, framesComeAtMostEvery100MsAndTheFirstCompletionAtOnce) {
    WQELStatus status(&manager);
    struct Step {
        std::int64_t time;
        float fraction;
        bool frame;
    };
    // After the frame at 1001 the next ordinary one comes at 1101, and 1050 is too early. A
    // fraction of 1.0 skips the wait at 1102 but not when repeated at 1103. The 0.5 at 1104 shows
    // nothing yet lets 1.0 through again at 1105.
    const Step steps[] = {
        {1000, 0.1f, false},  // not later than the first due time
        {1001, 0.2f, true},  {1050, 0.3f, false}, {1101, 0.4f, true}, {1102, 1.0f, true},  // completion shows at once
        {1103, 1.0f, false}, {1104, 0.5f, false}, {1105, 1.0f, true},                      // 0.5 re-armed it
        {5000, 0.6f, true},  {5001, 0.7f, false},                                          // no burst after a slow step
    };
    for (const Step& s : steps) EXPECT_EQ(fractionAt(status, s.time, s.fraction), s.frame) << s.time;
    // The 0.7 set last ran no frame, so the bar still holds 0.6: 276 * 0.6 is 165.6, cut to 165.
    // The 4 is two border pixels on each side.
    EXPECT_EQ(status.bar()->fillWidth(), static_cast<std::int32_t>((280 - 4) * 0.6f));
}

TEST_F(QELStatusTest, theBarFillsTwoPixelsInsideItsBorderUpToWidthLessTwo) {
    WQELProgressBar bar(&manager, Rect(0, 0, 50, 10));
    bar.setProgress(1.0f);
    Image32 target(Point(50, 10));
    DrawContext context(&target, Rect(0, 0, 50, 10));
    bar.draw(context);
    const ColorVector green = style->color_consoleGreen;
    const Color border = Style::toColor(ColorVector(green.r * 0.75f, green.g * 0.75f, green.b * 0.75f));
    const Color filled = Style::toColor(ColorVector(green.r * 0.5f, green.g * 0.5f, green.b * 0.5f));
    EXPECT_EQ(target.getPixel(Point(1, 5)), border);
    EXPECT_EQ(target.getPixel(Point(2, 5)), filled);
    EXPECT_EQ(target.getPixel(Point(47, 5)), filled);
    EXPECT_EQ(target.getPixel(Point(48, 5)), border);
    EXPECT_EQ(target.getPixel(Point(10, 1)), border);
    // Half of the 46 inner pixels is 23, so columns 2 to 24 are filled and column 25 is the first
    // black one.
    bar.setProgress(0.5f);
    bar.draw(context);
    EXPECT_EQ(target.getPixel(Point(2 + 23, 5)), Color(0, 0, 0, 255)) << "black past the filled part";
}

TEST_F(QELStatusTest, theScreenCentresAPictureOfSevenAndTakesTheTextsCaption) {
    std::set<std::int32_t> numbers;
    // The seed 0 steps to 2531011: (2531011 >> 16) & 0x7fff is 38, and 38 mod 7 + 1 is 4.
    {
        WQELStatus status(&manager);
        EXPECT_EQ(status.pictureNumber(), 4);
        EXPECT_EQ(status.rect(), Rect(0, 0, 640, 480));
        ASSERT_NE(status.picture()->image(), nullptr);
        // Centring gives (640 - 320) / 2 = 160 and (480 - 200) / 2 = 140. The bar sits 20 right of
        // and 125 below the picture's corner.
        EXPECT_EQ(status.picture()->rect(), Rect(160, 140, 480, 340));
        EXPECT_EQ(status.bar()->rect(), Rect(180, 265, 460, 283));
        EXPECT_EQ(status.caption()->rect(), Rect(185, 265, 385, 283));
        // The picture moves to (800 - 320) / 2 = 240 and (600 - 200) / 2 = 200, and the bar keeps
        // its offset: 260 and 325.
        manager.setSize(Point(800, 600));
        EXPECT_EQ(status.picture()->topLeft(), Point(240, 200)) << "centred again in the resized parent";
        EXPECT_EQ(status.bar()->topLeft(), Point(260, 325));
        EXPECT_EQ(status.rect(), Rect(0, 0, 640, 480)) << "the screen keeps its size";
        manager.setSize(Point(640, 480));
        Language::resetForTests();
        Language::interfaceTexts.insert(String("loading"), String("Loading..."));
        // The text is first looked up as a key in the interface texts; a string without an entry
        // is shown as it stands.
        status.setText(String("loading"));
        EXPECT_STREQ(status.caption()->text().c_str(), "Loading...");
        status.setText(String("no key"));
        EXPECT_STREQ(status.caption()->text().c_str(), "no key");
        Language::resetForTests();
    }
    // The seed is not set again between screens, so the numbers run on from it and come out the
    // same in each run.
    for (int i = 0; i < 30; ++i) {
        WQELStatus status(&manager);
        EXPECT_GE(status.pictureNumber(), 1);
        EXPECT_LE(status.pictureNumber(), 7);
        numbers.insert(status.pictureNumber());
    }
    EXPECT_GT(numbers.size(), 3u) << "chosen anew for each screen";
}

TEST_F(QELStatusTest, overAWindowSmallerThanTheScreenItHidesTheWholeScreenAndTakesEveryClick) {
    auto* corner = new controltest::PressCounter(&manager, Rect(560, 400, 640, 480));
    auto* panel = new controltest::PressCounter(&manager, Rect(0, 0, 400, 300));
    {
        // The parent is just 400 x 300, which would put a centred picture at x = 40; the expected
        // 160 shows that the screen's size counts.
        WQELStatus status(panel);
        const Point picture = status.picture()->screenOrigin();
        EXPECT_EQ(Rect(picture.x, picture.y, picture.x + 320, picture.y + 200), Rect(160, 140, 480, 340))
            << "centred on the screen";
        click(corner, Point(40, 40));
        click(panel, Point(10, 10));
        EXPECT_EQ(corner->presses, 0) << "a window beside the work's own took a click while the work ran";
        EXPECT_EQ(panel->presses, 0);
    }
    click(corner, Point(40, 40));
    EXPECT_EQ(corner->presses, 1);
}

TEST_F(QELStatusTest, aCloseRequestCancelsTheWorkAndNestedScreensKeepTheTickSuspended) {
    auto* outer = new WQELStatus(&manager);
    EXPECT_TRUE(manager.suspendTick);
    auto* inner = new WQELStatus(&manager);
    EXPECT_FALSE(inner->isCancelled());
    // Closing merely marks the work as cancelled. The screen stays attached to its parent and goes
    // on swallowing mouse and key presses until it is deleted.
    inner->tryClose(16);
    EXPECT_TRUE(inner->isCancelled());
    EXPECT_EQ(inner->parent(), &manager) << "the work that made it deletes it";
    EXPECT_TRUE(inner->onMousePress(Point(1, 1), 1, 0));
    EXPECT_TRUE(inner->onKeyPress(65, 'a', 0));
    // The inner screen goes first, and its destructor must leave the tick suspended because the
    // outer one had suspended it already.
    delete inner;
    EXPECT_TRUE(manager.suspendTick) << "the outer screen still waits";
    EXPECT_FALSE(outer->isCancelled());
    delete outer;
    EXPECT_FALSE(manager.suspendTick);
}

}  // namespace
