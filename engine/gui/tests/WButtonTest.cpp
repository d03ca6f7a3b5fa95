/*
 * Plays mouse input into push, image and speed buttons and checks the press events that come out.
 * Events are queued, so a test calls flush() before it counts them. While the left button is held
 * the control captures the mouse, which lets it follow the pointer outside its rectangle. The
 * speed button tests add a hand-driven clock, where a timer fires only once the time is strictly
 * past its due time; moving the clock and delivering the tick are separate steps.
 */
#include <gtest/gtest.h>

#include "engine/display/DrawContext.h"
#include "engine/gui/WButton.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "platform/os/Os.h"

namespace {

using controltest::ControlTest;
using controltest::ManualTicks;

// The button sits away from the origin so that a mix-up of screen and window coordinates shows in
// the results.
class ButtonTest : public ControlTest {
protected:
    /// A 40 x 20 button at (10, 10).
    WButton* makeButton() { return new WButton(&manager, Rect(10, 10, 50, 30), receiver.callback(), String("OK")); }
    // Builds a new list at each call, so it has to be asked again after flush(); an older result
    // does not grow.
    std::vector<const ButtonPressEvent*> presses() const { return receiver.of<ButtonPressEvent>(); }
};

TEST_F(ButtonTest, aPressPostsOnlyWhenTheLeftButtonIsReleasedOverTheButton) {
    struct Case {
        const char* what;
        std::vector<Point> moves;
        Point releaseAt;
        std::size_t events;
    };
    const std::vector<Case> cases = {
        {"click inside", {}, Point(20, 15), 1},
        {"off and released outside", {Point(100, 100)}, Point(100, 100), 0},
        {"off and back, released inside", {Point(100, 100), Point(30, 20)}, Point(30, 20), 1},
    };
    for (const Case& c : cases) {
        // The events of the last round name a button that has since been deleted, and the count
        // has to start from zero.
        receiver.events.clear();
        WButton* button = makeButton();
        press(Point(15, 15));
        EXPECT_TRUE(button->isPressed()) << c.what;
        EXPECT_EQ(manager.captureWindow(), button) << c.what;
        for (const Point& at : c.moves) {
            move(at);
            // contains() takes a point relative to the button, hence the 10 taken off both values:
            // (30, 20) becomes (20, 10) and is inside, (100, 100) becomes (90, 90) and is outside.
            // The pressed look has to follow this while the capture stays.
            EXPECT_EQ(button->isPressed(), button->contains(Point(at.x - 10, at.y - 10))) << c.what;
        }
        release(c.releaseAt);
        flush();
        EXPECT_FALSE(button->isPressed()) << c.what;
        EXPECT_EQ(manager.captureWindow(), nullptr) << c.what;
        ASSERT_EQ(presses().size(), c.events) << c.what;
        if (c.events == 1) {
            EXPECT_EQ(presses()[0]->source, button);
            // The event carries the place of the release, not of the press, in window coordinates:
            // a release at (20, 15) reports (10, 5).
            EXPECT_EQ(presses()[0]->position, Point(c.releaseAt.x - 10, c.releaseAt.y - 10)) << c.what;
        }
        delete button;
    }
}

TEST_F(ButtonTest, otherButtonsNeitherCaptureNorPress) {
    WButton* button = makeButton();
    button->pressSound = "sound/game/BUTN_Text.wav";  // no sound layer here: plays nothing
    click(Point(20, 20), 2);
    click(Point(20, 20), 3);
    flush();
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(presses().empty());
}

TEST_F(ButtonTest, disablingAPressedButtonReleasesItAndTheLaterReleasePostsNothing) {
    WButton* button = makeButton();
    press(Point(20, 20));
    // Disabling in the middle of a press must also give up the mouse capture. Otherwise the button
    // would keep receiving input meant for other windows.
    button->setEnabled(false);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(manager.captureWindow(), nullptr);
    release(Point(20, 20));
    // A whole click while disabled is ignored as well. After enabling, it takes a new press and
    // release to post, and the count of 1 shows that nothing was stored up.
    click(Point(20, 20));
    flush();
    EXPECT_TRUE(presses().empty());
    button->setEnabled(true);
    click(Point(20, 20));
    flush();
    EXPECT_EQ(presses().size(), 1u);
}

TEST_F(ButtonTest, onlyAnUnframedButtonIsTransparent) {
    WButton framed(&manager, Rect(0, 0, 10, 10), receiver.callback(), nullptr, String("a"), true, ColorVector(), 2,
                   false);
    WButton bare(&manager, Rect(0, 0, 10, 10), receiver.callback(), nullptr, String("a"), false, ColorVector(), 2,
                 false);
    EXPECT_FALSE(framed.isTransparent());
    EXPECT_TRUE(bare.isTransparent());
}

TEST_F(ButtonTest, setTextRepaintsOnlyAChangedLabel) {
    WButton* button = makeButton();
    // Making the button marks its area dirty. The refresh clears that, so whatever is dirty later
    // comes from setText().
    manager.refresh();
    EXPECT_TRUE(manager.dirtyRegion().empty());
    button->setText(String("OK"));
    EXPECT_TRUE(manager.dirtyRegion().empty());
    button->setText(String("Cancel"));
    EXPECT_FALSE(manager.dirtyRegion().empty());
    EXPECT_STREQ(button->label().c_str(), "Cancel");
}

TEST_F(ButtonTest, aPressedFramedButtonDrawsTheSunkenFace) {
    WButton* button = makeButton();
    Image32 target(Point(40, 20));
    DrawContext context(&target, Rect(0, 0, 40, 20));
    button->draw(context);
    // Only the change of this corner pixel is checked, not its colours, so the test does not
    // depend on the shades of the frame.
    const Color raisedCorner = target.getPixel(Point(0, 0));
    press(Point(20, 20));
    button->draw(context);
    EXPECT_NE(target.getPixel(Point(0, 0)), raisedCorner);
}

TEST_F(ButtonTest, anImageButtonTakesItsDownImagesSize) {
    files.set("btn/up.zar", controltest::zarImage(Point(12, 8)));
    files.set("btn/down.zar", controltest::zarImage(Point(14, 9)));
    // The down image is 14 x 9 and the up image 12 x 8. From (5, 6) the rectangle therefore ends
    // at (19, 15) and not at (17, 14).
    WImageButton sized(&manager, Point(5, 6), receiver.callback(), String("btn/up"), String("btn/down"), true);
    EXPECT_EQ(sized.rect(), Rect(5, 6, 19, 15));
    EXPECT_TRUE(sized.isTransparent());
    // The up image loads, but its size is not used in place of the missing one: the rectangle
    // stays empty.
    WImageButton missing(&manager, Point(5, 6), receiver.callback(), String("btn/up"), String("btn/none"), false);
    EXPECT_EQ(missing.rect(), Rect(5, 6, 5, 6)) << "keeps its empty rectangle";
    EXPECT_NE(missing.upImage(), nullptr);
    EXPECT_FALSE(missing.isTransparent());
    sized.hide();
    EXPECT_TRUE(sized.contains(Point(0, 0))) << "the rectangle alone decides";
    // The right edge is exclusive: with a width of 14 the last column is 13.
    EXPECT_FALSE(sized.contains(Point(14, 0)));
}

TEST_F(ButtonTest, aDisabledImageButtonIsDrawnGreyed) {
    files.set("btn/up.zar", controltest::zarImage(Point(4, 4)));
    WImageButton button(&manager, Point(0, 0), receiver.callback(), String("btn/up"), String("btn/up"), true);
    button.setColor(ColorVector(0.0f, 1.0f, 0.0f));
    Image32 target(Point(4, 4));
    DrawContext context(&target, Rect(0, 0, 4, 4));
    button.draw(context);
    EXPECT_EQ(target.getPixel(Point(1, 1)), Color(0, 255, 0, 255)) << "white scaled to the window's colour";
    button.setEnabled(false);
    button.draw(context);
    // Equal parts of red, green and blue mean that no tint is left, though the window's colour is
    // still pure green.
    const Color grey = target.getPixel(Point(1, 1));
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
}

/// Drives the engine clock by hand for the speed button's timers.
class SpeedButtonTest : public ButtonTest {
protected:
    /// Moves the clock to ms, fires the due timers and delivers everything.
    void runTo(std::uint32_t ms) {
        // Due timers only queue their ticks; flush() then delivers them to the button, and its
        // events to the receiver.
        ticks.runTo(ms);
        flush();
    }

    ManualTicks ticks;
};

// The first wait runs from the press at 0 and fires at 451. The next is counted from that firing,
// so 551 is exactly 100 later and still too early, while 552 fires; from there 652 is due and 653
// fires.
TEST_F(SpeedButtonTest, holdingPostsAtOnceThenAfter450MsThenEvery100Ms) {
    auto* button = new WSpeedButton(&manager, Rect(0, 0, 20, 20), receiver.callback(), String("+"));
    press(Point(5, 5));
    flush();
    EXPECT_EQ(presses().size(), 1u) << "at once";
    runTo(450);
    EXPECT_EQ(presses().size(), 1u) << "not before the delay has passed";
    runTo(451);
    EXPECT_EQ(presses().size(), 2u) << "after 450 ms";
    runTo(551);
    EXPECT_EQ(presses().size(), 2u);
    runTo(552);
    EXPECT_EQ(presses().size(), 3u) << "100 ms later";
    runTo(653);
    EXPECT_EQ(presses().size(), 4u);
    release(Point(5, 5));
    runTo(2000);
    EXPECT_EQ(presses().size(), 4u) << "a release stops it";
    EXPECT_FALSE(button->isPressed());
    // A period of 0 marks the timer as stopped, so it is not merely ticking without effect.
    EXPECT_EQ(button->repeatTimer().period, 0u);
}

TEST_F(SpeedButtonTest, aShortPressPostsOnlyTheFirst) {
    new WSpeedButton(&manager, Rect(0, 0, 20, 20), receiver.callback(), String("+"));
    press(Point(5, 5));
    runTo(300);
    // Released at 300, before the 450 ms are over. The release posts nothing itself, unlike that
    // of a plain button, so the press alone is counted.
    release(Point(5, 5));
    runTo(1000);
    EXPECT_EQ(presses().size(), 1u);
}

TEST_F(SpeedButtonTest, leavingStopsAndComingBackRepeatsWithoutTheDelay) {
    auto* button = new WSpeedButton(&manager, Rect(0, 0, 20, 20), receiver.callback(), String("+"));
    press(Point(5, 5));
    runTo(100);
    move(Point(100, 100));
    EXPECT_FALSE(button->isPressed());
    runTo(1000);
    EXPECT_EQ(presses().size(), 1u);
    // Back over the button at 1000, the timer starts with the short period: 1000 + 100 is passed
    // at 1101. With the first delay it would have to wait until 1451.
    move(Point(5, 5));
    flush();
    EXPECT_EQ(presses().size(), 1u) << "no event on coming back";
    runTo(1101);
    EXPECT_EQ(presses().size(), 2u) << "repeating resumes after 100 ms";
}

TEST_F(SpeedButtonTest, aReleaseOfAnotherButtonAlsoEndsTheRepeat) {
    new WSpeedButton(&manager, Rect(0, 0, 20, 20), receiver.callback(), String("+"));
    press(Point(5, 5));
    // At 460 the press and the first repeat have been posted, which makes the two events expected
    // at the end.
    runTo(460);
    release(Point(5, 5), 2);
    runTo(3000);
    EXPECT_EQ(presses().size(), 2u);
}

TEST_F(SpeedButtonTest, aTickDeliveredAfterTheReleasePostsNothing) {
    new WSpeedButton(&manager, Rect(0, 0, 20, 20), receiver.callback(), String("+"));
    press(Point(5, 5));
    flush();
    // Calls the clock directly instead of runTo(), which would also flush. The button must
    // therefore check on delivery whether it is still held.
    ticks.runTo(460);  // the delay's tick is queued, not yet delivered
    release(Point(5, 5));
    runTo(3000);
    EXPECT_EQ(presses().size(), 1u);
}

}  // namespace
