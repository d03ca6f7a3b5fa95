/*
 * Exercises the window kinds built around a title or a backdrop: the dialog with its flashing
 * title bar, the draggable window, the tiled background and the collapsing popup frame. Input goes
 * through the manager as presses, moves and releases, and results are read from rectangles,
 * visibility and drawing calls. The flash depends on a repeating timer, so time is advanced by
 * hand and queued events are flushed after each advance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "platform/os/Os.h"

namespace {

using controltest::ControlTest;
using controltest::ManualTicks;

/// Records where images are drawn.
class PlacementRecordingContext : public DrawContext {
public:
    PlacementRecordingContext(Image* target, const Region& clip, Point origin) : DrawContext(target, clip, origin) {}
    // Draws nothing itself. A null source rectangle is stored as an empty one, so both lists grow
    // together and an index means the same call in each.
    void drawImage(Image*, Point at, const Rect* sourceRect, const Rect*) override {
        points.push_back(at);
        sources.push_back(sourceRect != nullptr ? *sourceRect : Rect());
    }
    std::vector<Point> points;
    std::vector<Rect> sources;
};

/// Drives the engine clock by hand for the flash timer.
class DialogTest : public ControlTest {
protected:
    void runTo(std::uint32_t ms) {
        // Time moves first and the flush follows, so whatever the timers post has been delivered
        // before the caller looks.
        ticks.runTo(ms);
        flush();
    }

    ManualTicks ticks;
};

TEST_F(DialogTest, theTitleBarRunsAcrossTheTopAndFollowsTheText) {
    WDialog* dialog = new WDialog(&manager, Rect(10, 10, 210, 110), String("Options"));
    // The bar is given in the dialog's own coordinates: 2 pixels in from a dialog 200 wide, hence
    // 2 to 198. After the resize to 100 and a layout it ends at 98.
    EXPECT_EQ(dialog->titleBar()->rect(), Rect(2, 2, 198, 18));
    EXPECT_EQ(dialog->titleText()->rect(), Rect(2, 2, 198, 18));
    EXPECT_STREQ(dialog->titleText()->text().c_str(), "Options");
    EXPECT_EQ(dialog->titleText()->textFlags(), Style::kCentred);
    dialog->setText(String("Load"));
    EXPECT_STREQ(dialog->titleText()->text().c_str(), "Load");
    dialog->setSize(Point(100, 50));
    dialog->layout();
    EXPECT_EQ(dialog->titleBar()->rect(), Rect(2, 2, 98, 18));
}

TEST_F(DialogTest, aPressOutsideAModalDialogFlashesTheTitleTenTimes) {
    Style defaults;
    WDialog* dialog = new WDialog(&manager, Rect(50, 50, 150, 100), String("Sure?"));
    dialog->setModalFlag();
    // The dialog turned modal without the pointer moving, so the hover state is brought up to date
    // before the press.
    manager.updateHover();
    press(Point(5, 5));
    release(Point(5, 5));
    EXPECT_EQ(dialog->flashCount(), 10);
    std::vector<ColorVector> colours;
    // Advancing one millisecond at a time keeps two colour changes from falling into one step,
    // where the list below would miss them.
    for (std::uint32_t ms = 1; ms <= 400; ++ms) {
        runTo(ms);
        const ColorVector& now = dialog->titleBar()->color();
        if (colours.empty() || !(colours.back() == now)) colours.push_back(now);
        if (colours.size() == 1 && ms < 26) {
            EXPECT_EQ(dialog->flashCount(), 10) << "not before 25 ms";
        }
    }
    ASSERT_EQ(colours.size(), 11u) << "the starting fill and ten changes";
    // Odd changes show the panel face and even ones the title bar's fill, so the tenth change
    // leaves the title in its normal colour.
    for (std::size_t i = 1; i < colours.size(); ++i)
        EXPECT_EQ(colours[i], i % 2 == 1 ? defaults.color_panelFace : defaults.color_titlebarFill) << i;
    EXPECT_EQ(dialog->flashCount(), 0);
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u) << "the last firing does nothing and leaves no entry";
}

TEST_F(DialogTest, aDialogClosedDuringAFlashLeavesNoTimer) {
    auto* dialog = new WDialog(&manager, Rect(0, 0, 100, 50), String("x"));
    dialog->flash();
    dialog->flash();
    // Each call adds a timer entry of its own, so deleting the dialog has to remove both.
    EXPECT_EQ(timeManager().repeatEntryCount(), 2u);
    delete dialog;
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    // Time runs on past the moment the flash would have fired. An entry left behind would then
    // call into the deleted dialog.
    runTo(100);
}

TEST_F(DialogTest, dragsFollowThePointerAndAParentResizeKeepsTheWindowInside) {
    auto* window = new WDraggableWindow(&manager, Rect(10, 10, 60, 40));
    press(Point(20, 20), 3);
    EXPECT_EQ(manager.captureWindow(), nullptr) << "only the left button drags";
    release(Point(20, 20), 3);
    press(Point(20, 20));
    // The grab point is where the pointer holds the window, in the window's own coordinates: (20,
    // 20) less the corner (10, 10). Each move puts the corner at the pointer less this point, so
    // (25, 12) gives (15, 2).
    EXPECT_EQ(window->grabPoint(), Point(10, 10));
    move(Point(25, 12));
    EXPECT_EQ(window->rect(), Rect(15, 2, 65, 32));
    // The pointer stops at the screen's edge; the window is not clamped while dragging.
    move(Point(-5, 2));
    // The pointer's x of -5 is held at 0, and 0 - 10 puts the left edge at -10.
    EXPECT_EQ(window->rect(), Rect(-10, -8, 40, 22));
    release(Point(-5, 2), 2);
    EXPECT_EQ(manager.captureWindow(), nullptr) << "any release ends it";
    // The window takes the nearest place that fits its parent, so both negative coordinates become
    // 0 and the size of 50 by 30 is kept.
    window->onParentResized(Point(manager.width(), manager.height()));
    EXPECT_EQ(window->rect(), Rect(0, 0, 50, 30));
}

TEST_F(DialogTest, aDialogShowsWhollyInsideTheRootWhereverItsCallerPlacesIt) {
    manager.setSize(Point(800, 600));
    // A screen 100 in from the left holds the dialogs; places in its coordinates.
    auto* screen = new WWindow(&manager, Rect(100, 50, 800, 600));
    struct Case {
        const char* where;
        Rect placed;
        Point shownAt;  ///< its top left on the screen once shown
    };
    // Places are relative to a parent at (100, 50), but the limit is the 800 by 600 root. Past the
    // right, 100 + 650 = 750 plus a width of 200 would end at 950, so the dialog moves to 600.
    // Above and left, 100 - 150 and 50 - 60 are both negative and become 0. When the dialog is
    // larger than the root no place fits, and its top left corner is the part kept in view.
    const Case cases[] = {
        {"inside", Rect(10, 20, 210, 120), Point(110, 70)},
        {"past the right", Rect(650, 20, 850, 120), Point(600, 70)},
        {"past the bottom", Rect(10, 500, 210, 600), Point(110, 500)},
        {"past both", Rect(690, 540, 890, 640), Point(600, 500)},
        {"above and left", Rect(-150, -60, 50, 40), Point(0, 0)},
        {"larger than the root", Rect(-20, -20, 880, 680), Point(0, 0)},
    };
    for (const Case& c : cases) {
        auto* dialog = new WDialog(screen, c.placed, String(c.where));
        dialog->openModeless();
        EXPECT_EQ(dialog->screenOrigin(), c.shownAt) << c.where;
        // Showing a dialog may move it but must not shrink it, even when it is larger than the
        // root.
        EXPECT_EQ(dialog->width(), c.placed.width()) << c.where;
        dialog->close(0);
        manager.flushDeletes();
    }
    // A plain window keeps the place it is given.
    auto* strip = new WWindow(screen, Rect(650, 20, 850, 120));
    strip->openModeless();
    // 100 + 650 and 50 + 20, unchanged, although the strip then reaches 150 pixels past the right
    // edge of the root.
    EXPECT_EQ(strip->screenOrigin(), Point(750, 70));
    strip->close(0);
    screen->close(0);
    manager.flushDeletes();
}

TEST_F(DialogTest, aBackgroundTilesFromTheScreenCornerOrItsOwn) {
    files.set("tile.zar", controltest::zarImage(Point(32, 32)));
    Ref<Image> tile = imageFormatManager().getImage(String("tile"), true);
    WBackground background(nullptr, Rect(10, 10, 80, 50), tile.get());
    EXPECT_TRUE(background.attributes() & WWindow::kMouseTransparent);
    Image32 screen(Point(100, 100));
    Region clip;
    clip.addRect(Rect(0, 0, 100, 100));
    PlacementRecordingContext context(&screen, clip, Point(10, 10));
    background.draw(context);
    ASSERT_FALSE(context.points.empty());
    // The background starts at (10, 10) on the screen, so the screen's corner is (-10, -10) in its
    // own coordinates. Tiling from there makes neighbouring backgrounds with the same image line
    // up.
    EXPECT_EQ(context.points.front(), Point(-10, -10));
    EXPECT_EQ(context.points.size(), 3u * 2u) << "x -10, 22, 54; y -10, 22";
    context.points.clear();
    background.tileFromWindow = true;
    background.draw(context);
    EXPECT_EQ(context.points.front(), Point(0, 0));
    // From its own corner the 70 by 40 area needs columns at 0, 32 and 64 and rows at 0 and 32, so
    // the last tile is at (64, 32).
    EXPECT_EQ(context.points.back(), Point(64, 32));
}

TEST_F(DialogTest, aBackgroundWithoutAnImageOrWithAnEmptyOneFillsWithItsColour) {
    // A tile of size 0 would never advance across the area, so an empty image has to be handled
    // like a missing one.
    auto empty = makeRef<Image32>(Point(0, 0));
    for (Image* image : {static_cast<Image*>(nullptr), static_cast<Image*>(empty.get())}) {
        WBackground background(nullptr, Rect(0, 0, 4, 4), image);
        background.setColor(ColorVector(0.0f, 0.0f, 1.0f));
        Image32 screen(Point(4, 4));
        DrawContext context(&screen, Rect(0, 0, 4, 4));
        background.draw(context);
        EXPECT_EQ(screen.getPixel(Point(3, 3)), Style::toColor(ColorVector(0.0f, 0.0f, 1.0f)));
    }
    WBackground flat(nullptr, Rect(0, 0, 4, 4));
    // Only a background made with an image lets the mouse through; one that is a plain fill does
    // not.
    EXPECT_FALSE(flat.attributes() & WWindow::kMouseTransparent);
    EXPECT_EQ(flat.color(), ColorVector(1.0f, 1.0f, 1.0f));
}

TEST_F(DialogTest, aPopupFrameCollapsesToItsTitleAndRestoresItsHeight) {
    auto* frame = new WPopupFrame(&manager, Rect(0, 0, 120, 200), String("Tools"), false);
    EXPECT_EQ(frame->contentFrame()->rect(), Rect(2, 17, 118, 181));
    EXPECT_TRUE(frame->collapseButton()->isVisible());
    EXPECT_FALSE(frame->expandButton()->isVisible());
    // The point lies in the 17 pixel title strip, where the collapse and expand buttons take
    // turns. The same click therefore first closes the frame and later opens it.
    click(Point(50, 8));
    flush();
    EXPECT_TRUE(frame->isCollapsed());
    EXPECT_EQ(frame->height(), 17);
    EXPECT_FALSE(frame->contentFrame()->isVisible());
    frame->collapse();
    // A second collapse must not store the current height of 17 as the one to restore, or the
    // frame could never open to 200 again.
    EXPECT_EQ(frame->savedHeight(), 200) << "collapsing twice keeps the height to restore";
    click(Point(50, 8));
    flush();
    EXPECT_FALSE(frame->isCollapsed());
    EXPECT_EQ(frame->height(), 200);
    EXPECT_TRUE(frame->contentFrame()->isVisible());

    auto* fixed = new WPopupFrame(&manager, Rect(0, 0, 120, 100), String("Tools"), true);
    EXPECT_FALSE(fixed->collapseButton()->isVisible());
    EXPECT_FALSE(fixed->expandButton()->isVisible());
    ASSERT_NE(fixed->fixedTitle(), nullptr);
    EXPECT_STREQ(fixed->fixedTitle()->text().c_str(), "- Tools -");
    EXPECT_EQ(fixed->fixedTitle()->color(), ColorVector(1.0f, 1.0f, 0.0f));
}

TEST_F(DialogTest, aFixedPopupFrameShowsOneTitleCollapsedOrOpenedAgain) {
    auto* fixed = new WPopupFrame(&manager, Rect(0, 0, 120, 100), String("Tools"), true);
    // The titles a person sees: the visible ones among the fixed title and the two buttons.
    const auto shownTitles = [fixed] {
        std::string shown;
        if (fixed->fixedTitle()->isVisible()) shown += "[" + std::string(fixed->fixedTitle()->text().c_str()) + "]";
        if (fixed->collapseButton()->isVisible()) shown += "[collapse]";
        if (fixed->expandButton()->isVisible()) shown += "[expand]";
        return shown;
    };
    EXPECT_EQ(shownTitles(), "[- Tools -]");
    // Called from code, since a fixed frame shows no collapse button to click. The expand button
    // then stands in for the fixed title until the frame is opened again.
    fixed->collapse();
    EXPECT_EQ(shownTitles(), "[expand]");
    click(Point(50, 8));
    flush();
    EXPECT_FALSE(fixed->isCollapsed()) << "its title opens it";
    EXPECT_EQ(shownTitles(), "[- Tools -]");
}

}  // namespace
