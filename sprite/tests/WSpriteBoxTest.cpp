#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/image/Image32.h"
#include "sprite/WSpriteBox.h"
#include "sprite/tests/SpritePreviewFixture.h"

namespace {

using spritepreview::makeSprite;
using spritepreview::RecordingContext;

constexpr Color kBlue{255, 0, 0, 255};
constexpr Color kRed{0, 0, 255, 255};
constexpr Color kHalfCyan{255, 255, 0, 128};
constexpr Color kYellow{0, 255, 255, 255};

class SpriteBoxTest : public testing::Test {
protected:
    /// A box of the editor's size showing the sprite's sequence.
    WSpriteBox& show(const Ref<Sprite>& shown, std::int32_t sequence, bool onDemand = false) {
        sprite = shown;
        box = std::make_unique<WSpriteBox>(nullptr, Rect(0, 0, 500, 500), onDemand);
        box->setSprite(sprite.get());
        box->setSequence(sequence);
        box->setFrame(box->findFirstFrame(sequence));
        return *box;
    }

    Ref<Sprite> sprite;
    std::unique_ptr<WSpriteBox> box;
};

TEST_F(SpriteBoxTest, theLastEntryStaysWithoutLoopAndWrapsWithLoop) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        WSpriteBox& b = show(makeSprite({{-3, 200, 5, 6}}), 0);
        EXPECT_EQ(b.entryIndex, 2);
        b.loop = loop;
        b.advanceFrame();
        EXPECT_EQ(b.entryIndex, 3);
        EXPECT_EQ(b.currentFrame, 6);
        b.frameDelay = 123;
        b.advanceFrame();
        if (loop) {
            // Wrapping reads the delay entry again on the way to frame 5.
            EXPECT_EQ(b.entryIndex, 2);
            EXPECT_EQ(b.currentFrame, 5);
            EXPECT_EQ(b.frameDelay, 200);
        } else {
            EXPECT_EQ(b.entryIndex, 3);
            EXPECT_EQ(b.currentFrame, 6);
            EXPECT_EQ(b.frameDelay, WSpriteBox::kDefaultFrameDelay);
        }
    }
}

TEST_F(SpriteBoxTest, aDelayEntrySetsTheNextPeriodAndChoosingASequenceBringsTheDefaultBack) {
    WSpriteBox& b = show(makeSprite({{1, -3, 200, 2}, {4}}), 0);
    EXPECT_EQ(b.frameDelay, 66);
    b.advanceFrame();
    EXPECT_EQ(b.currentFrame, 2);
    EXPECT_EQ(b.entryIndex, 3);
    EXPECT_EQ(b.frameDelay, 200);
    b.setSequence(1);
    EXPECT_EQ(b.frameDelay, 66);
}

TEST_F(SpriteBoxTest, commandEntriesLeadToTheFirstFrameAndTheReleasePoint) {
    struct Case {
        std::vector<std::int16_t> entries;
        std::int32_t firstEntry;
        std::int32_t frame;
        bool release;
    };
    const Case cases[] = {
        {{-43, 4, 12, -8, 3}, 4, 3, true},
        {{-5, 3, 9, 7}, 3, 7, false},
        {{-4, 5}, 0, -4, false},
        {{-2, 9, -7, 1}, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.entries));
        WSpriteBox& b = show(makeSprite({c.entries}), 0);
        EXPECT_EQ(b.findFirstFrame(0), c.firstEntry);
        EXPECT_EQ(b.currentFrame, c.frame) << "setFrame shows the raw entry";
        EXPECT_EQ(b.hasReleasePoint, c.release);
    }
    WSpriteBox& b = show(makeSprite({{-43, 4, 12, -8, 3}}), 0);
    EXPECT_EQ(b.releasePoint, (std::array<std::int32_t, 3>{4, 12, -8}));
}

TEST_F(SpriteBoxTest, entriesThatNeverReachAFrameShowNoFrameAndEnd) {
    const std::vector<std::vector<std::int16_t>> broken = {{-5, 0},  {-4},        {-43, 1},    {-5}, {-3},
                                                           {-5, -9}, {-5, 30000}, {-5, 2, -4}, {}};
    for (const std::vector<std::int16_t>& entries : broken) {
        SCOPED_TRACE(testing::PrintToString(entries));
        WSpriteBox& b = show(makeSprite({entries}), 0);
        EXPECT_EQ(b.findFirstFrame(0), 0);
        EXPECT_FALSE(b.hasReleasePoint);
        // Wrapping from the last entry walks from entry 0 again.
        b.loop = true;
        for (int step = 0; step < 3; ++step) {
            b.entryIndex = static_cast<std::int32_t>(entries.size()) - 1;
            b.advanceFrame();
            EXPECT_LT(b.currentFrame, 0);
            EXPECT_GE(b.entryIndex, 0);
        }
        b.recomputeGroundOffset();
        Image32 target(Point(500, 500));
        RecordingContext context(&target, Rect(0, 0, 500, 500));
        b.draw(context);
        EXPECT_EQ(context.images, 0);
    }
}

TEST_F(SpriteBoxTest, aSequenceOutsideTheListChangesNothing) {
    WSpriteBox& b = show(makeSprite({{1, 2}}), 0);
    b.sequenceIndex = 5;
    b.entryIndex = 1;
    b.advanceFrame();
    b.recomputeGroundOffset();
    EXPECT_EQ(b.entryIndex, 1);
    EXPECT_EQ(b.findFirstFrame(5), 0);
    EXPECT_EQ(b.findFirstFrame(-1), 0);
}

TEST_F(SpriteBoxTest, theGroundMovesAgainstTheWalkingDirectionByTheStepLength) {
    Ref<Sprite> walking = makeSprite({{0, 1, 2, 3}});
    walking->setSequenceSteps(0, 2.0f);
    WSpriteBox& b = show(walking, 0);
    b.direction = 1;
    b.advanceFrame();
    EXPECT_NEAR(b.groundOffset.x, -1.41421f, 1e-4f);
    EXPECT_EQ(b.groundOffset.y, 0.0f);
    EXPECT_NEAR(b.groundOffset.z, -1.41421f, 1e-4f);
    b.advanceFrame();
    EXPECT_NEAR(b.groundOffset.x, -2.82843f, 1e-4f);
    // From scratch: the steps of the entries before the current one.
    b.recomputeGroundOffset();
    EXPECT_NEAR(b.groundOffset.z, -2.82843f, 1e-4f);
    b.direction = 9;
    b.advanceFrame();
    EXPECT_NEAR(b.groundOffset.z, -2.82843f, 1e-4f) << "an unknown direction does not move";
}

TEST_F(SpriteBoxTest, theWireBoxDrawsTheFarBottomCornerHalfTransparent) {
    Image32 target(Point(300, 300));
    RecordingContext context(&target, Rect(0, 0, 300, 300));
    WSpriteBox::drawBoundingBox(context, Point(100, 200), 10, 20, 30);
    ASSERT_EQ(context.lines.size(), 12u);
    // The far bottom corner (10, 0, 30): 6 (x - z), -3 (x + z).
    const Point far(100 + 6 * (10 - 30), 200 - 3 * 40);
    int half = 0, blue = 0;
    for (const auto& line : context.lines) {
        if (line.color == kHalfCyan) {
            ++half;
            EXPECT_EQ(line.from, far);
        } else {
            EXPECT_EQ(line.color, kBlue);
            ++blue;
        }
    }
    EXPECT_EQ(half, 3);
    EXPECT_EQ(blue, 9);
    // The top corner (0, 20, 0) lies 7.5 pixels a unit above the origin.
    bool top = false;
    for (const auto& line : context.lines) top = top || line.from == Point(100, 50) || line.to == Point(100, 50);
    EXPECT_TRUE(top);
}

TEST_F(SpriteBoxTest, theGridAlternatesBlueAndRedOverBothFamilies) {
    Image32 target(Point(500, 500));
    RecordingContext context(&target, Rect(0, 0, 500, 500));
    WSpriteBox::drawGroundGrid(context, Point(0, 0), Vector3(), 0.5f, 40);
    ASSERT_EQ(context.lines.size(), 82u);
    for (std::size_t i = 0; i < context.lines.size(); ++i) EXPECT_EQ(context.lines[i].color, i % 2 == 0 ? kBlue : kRed);
    // (0, 0, 0) lands at (240, 456).
    EXPECT_EQ(context.lines[0].from, Point(240, 456));
}

TEST_F(SpriteBoxTest, theEntityEditorsBoxWithoutGridAndExtentsStillDrawsTheWireBoxAndFoot) {
    Ref<Sprite> shown = makeSprite({{0}});
    shown->setFootPosition(Point(7, 9));
    WSpriteBox& b = show(shown, 0, true);
    b.showGrid = false;
    b.showExtents = false;
    b.setBoundingBox(4, 4, 4);
    Image32 target(Point(500, 500));
    RecordingContext context(&target, Rect(0, 0, 500, 500));
    b.draw(context);
    EXPECT_EQ(context.lines.size(), 12u) << "only the wire box";
    ASSERT_EQ(context.ellipses.size(), 1u);
    EXPECT_EQ(context.ellipses[0].from, Point(7 + 50 - 4, 9 + 100 - 4));
    EXPECT_EQ(context.ellipses[0].color, kYellow);
    EXPECT_EQ(target.getPixel(Point(57, 109)), kYellow);
    EXPECT_EQ(b.animation(), nullptr) << "a sprite without a file has no images to load";
}

}  // namespace
