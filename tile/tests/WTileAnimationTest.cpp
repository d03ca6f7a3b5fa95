/*
 * Tests the tile tool's preview: what it draws with and without frames, how a timer moves it from
 * frame to frame, and how the mouse sets the tile's foot position through it. Drawing goes through
 * a recorder into an image in memory, so a test can check the calls as well as the pixels. Mouse
 * input is given by calling the preview's handlers directly, and the change events they raise are
 * handled once flushEvents() runs, so counts and shown values are read after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/WEditBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/time/Clock.h"
#include "sprite/tests/SpritePreviewFixture.h"
#include "tile/WTileAnimation.h"
#include "tile/tests/TileToolFixture.h"

namespace {

using tiletool::solidFrame;
using tiletool::TileToolTest;

/// Keeps where each image was drawn.
class TileDrawRecorder : public spritepreview::RecordingContext {
public:
    using RecordingContext::RecordingContext;
    // Notes the position and image, then passes the call on so that the base class still does its
    // own recording, which the tests read as images, ellipses and lines.
    void drawImage(Image* source, Point at, const Rect* sourceRect, const Rect* clip) override {
        drawnAt.push_back(at);
        drawnImages.push_back(source);
        RecordingContext::drawImage(source, at, sourceRect, clip);
    }
    std::vector<Point> drawnAt;
    // Plain pointers, kept to compare identity with the frames a test added; the test's own Refs
    // keep those frames alive.
    std::vector<Image*> drawnImages;
};

class TilePreviewTest : public TileToolTest {
protected:
    // Draws the preview once at its present size and returns the record of that one draw. The
    // image is a member so that its pixels can be read afterwards; the next call replaces it, so
    // read them before drawing again.
    TileDrawRecorder drawPreview() {
        target = std::make_unique<Image32>(Point(preview().width(), preview().height()));
        TileDrawRecorder context(target.get(), Rect(0, 0, preview().width(), preview().height()));
        preview().draw(context);
        return context;
    }
    WTileAnimation& preview() { return *tool->preview(); }
    std::unique_ptr<Image32> target;
};

TEST_F(TilePreviewTest, withoutFramesOnlyTheGreyBackgroundShows) {
    TileDrawRecorder drawn = drawPreview();
    EXPECT_EQ(drawn.images, 0);
    EXPECT_TRUE(drawn.ellipses.empty()) << "no foot marker";
    EXPECT_TRUE(drawn.lines.empty()) << "no bounding box";
    EXPECT_EQ(target->getPixel(Point(40, 40)), WTileAnimation::kBackground);
}

TEST_F(TilePreviewTest, framesAlternateOnTheTimerEachAtItsOffset) {
    controltest::ManualTicks ticks;
    // The local Refs hold the frames through the clear() further down, so the same objects can be
    // added again and compared by address.
    Ref<ImageZAR> first = solidFrame(4, 4, 10), second = solidFrame(4, 4, 20), third = solidFrame(4, 4, 30);
    tool->tileData()->addFrame(first.get(), TileFrameOffset{0, 2});
    tool->tileData()->addFrame(second.get(), TileFrameOffset{2, 0});
    tool->preview()->setTile(tool->tile(), tool->tileData());
    // The counter is static and outlives a single tool, so a value left by an earlier test would
    // shift which frame is expected first.
    WTileMain::frameCounter = 0;
    // The timer was started before the manual clock: start it again on it.
    tool->animationTimer().start(WTileMain::kAnimationPeriodMs, true);
    struct Step {
        std::int64_t at;
        Image* image;
        Point offset;
    };
    // With two frames, the first still shows at 167, the second at 334, and at 501 the cycle is
    // back at the first. Each frame brings its own offset.
    const Step steps[] = {{100, first.get(), Point(0, 2)},
                          {167, first.get(), Point(0, 2)},
                          {334, second.get(), Point(2, 0)},
                          {501, first.get(), Point(0, 2)}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        ticks.runTo(step.at);
        // Handles whatever the timer posted before the draw, so the picture belongs to this step's
        // time.
        flushEvents();
        TileDrawRecorder drawn = drawPreview();
        ASSERT_EQ(drawn.drawnImages.size(), 1u);
        EXPECT_EQ(drawn.drawnImages[0], step.image);
        EXPECT_EQ(drawn.drawnAt[0], step.offset);
        EXPECT_EQ(drawn.ellipses.size(), 1u) << "the foot marker";
        EXPECT_EQ(drawn.lines.size(), 12u) << "the bounding box";
    }
    // Any frame number: taken modulo the frame count.
    tool->tileData()->clear();
    tool->tileData()->addFrame(first.get(), TileFrameOffset{0, 2});
    tool->tileData()->addFrame(second.get(), TileFrameOffset{2, 0});
    tool->tileData()->addFrame(third.get(), TileFrameOffset{});
    // Three frames are held now, so 5 % 3 = 2 picks the third, whose default offset is (0, 0).
    preview().frame = 5;
    TileDrawRecorder drawn = drawPreview();
    ASSERT_EQ(drawn.drawnImages.size(), 1u);
    EXPECT_EQ(drawn.drawnImages[0], third.get());
    EXPECT_EQ(drawn.drawnAt[0], Point(0, 0));
}

TEST_F(TilePreviewTest, aPressSetsTheFootADragFollowsAndAHoverDoesNothing) {
    int events = 0;
    Point last;
    struct Listener : EventHandler {
        int* count;
        Point* at;
        void onTex(TexChangedEvent* event) {
            ++*count;
            *at = Point(event->x, event->y);
        }
    } listener;
    listener.count = &events;
    listener.at = &last;
    // The tool's own handler shows the values; a second preview shows the event count alone.
    auto* probe = new WTileAnimation(tool, Rect(100, 30, 400, 400), String(),
                                     EventCallback(&listener, &decltype(listener)::onTex));
    probe->setTile(tool->tile(), tool->tileData());

    // No button is down yet, so the move must leave the foot at a new tile's (20, 20).
    probe->onMouseMove(Point(10, 10), 0);
    flushEvents();
    EXPECT_EQ(events, 0) << "a hover";
    EXPECT_EQ(tool->tile()->footPosition, Point(20, 20));

    manager.setMouseCapture(nullptr);
    probe->onMousePress(Point(35, 70), 1, 0);
    flushEvents();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(last, Point(35, 70));
    EXPECT_EQ(tool->tile()->footPosition, Point(35, 70));
    probe->onMouseMove(Point(36, 71), 0);
    probe->onMouseMove(Point(40, 75), 0);
    flushEvents();
    // The press gave one event and the two moves one each: 1 + 2 = 3. The release and the move
    // after it must add none, so the foot stays at (40, 75), not (50, 50).
    EXPECT_EQ(events, 3) << "one per move while held";
    probe->onMouseRelease(Point(40, 75), 1, 0);
    probe->onMouseMove(Point(50, 50), 0);
    flushEvents();
    EXPECT_EQ(events, 3) << "released";
    EXPECT_EQ(tool->tile()->footPosition, Point(40, 75));
    probe->close(16);
}

TEST_F(TilePreviewTest, thePreviewsEventReachesTheTextureBoxesAndMarksTheTile) {
    // Uses the tool's own preview, whose event goes to the tool: x lands in texture box 0, y in
    // box 1, and the tile is marked as modified.
    tool->preview()->onMousePress(Point(35, 70), 1, 0);
    tool->preview()->onMouseRelease(Point(35, 70), 1, 0);
    flushEvents();
    EXPECT_EQ(tool->textureBox(0)->getValue(), 35);
    EXPECT_EQ(tool->textureBox(1)->getValue(), 70);
    EXPECT_TRUE(tool->modified);
    EXPECT_EQ(tiletool::plain(tool->modifiedMarker()->text()), "M");
    EXPECT_NE(TexChangedEvent::eventType(), WindowEvent::eventType());
}

}  // namespace
