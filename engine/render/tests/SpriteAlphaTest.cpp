// Picking on a loaded sprite animation: the first layer with a visible
// pixel at the point answers.

#include <gtest/gtest.h>

#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/render/SpriteAlpha.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/sprite/SpriteAnimation.h"

namespace {

/// A width x height layer: the left column clear, the rest of the alpha.
Ref<ImageZAR> layer(std::int32_t width, std::int32_t height, std::uint8_t alpha) {
    Image32 source(Point(width, height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x)
            source.setPixel(Point(x, y), x == 0 ? Color(0, 0, 0, 0) : Color(200, 100, 50, alpha));
    }
    return makeRef<ImageZAR>(source, false);
}

class SpriteAlphaTest : public testing::Test {
protected:
    void SetUp() override {
        animation->resize(2, 3);
        SpriteCell* cell = animation->cell(1, 2);
        ASSERT_NE(cell, nullptr);
        // Layer 0 is left empty; layer 1 sits at (4, 2), layer 3 covers it from (0, 0).
        cell->parts[1] = SpritePart{Point(4, 2), layer(6, 5, 255)};
        cell->parts[3] = SpritePart{Point(0, 0), layer(12, 10, 255)};
        record.frame = 1;
        record.direction = 2;
    }
    /// The alpha the layer's own image has at p relative to the cell, 0..1.
    float layerAlpha(int part, Point p) {
        const SpritePart& s = animation->cell(1, 2)->parts[static_cast<std::size_t>(part)];
        return static_cast<float>(s.image->getPixelClipped(Point(p.x - s.offset.x, p.y - s.offset.y), nullptr).a) /
               255.0f;
    }

    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    SpriteDrawRecord record;
};

TEST_F(SpriteAlphaTest, theFirstVisibleLayerAtThePointAnswers) {
    ASSERT_GT(layerAlpha(1, Point(6, 3)), 0.0f);
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(6, 3)), layerAlpha(1, Point(6, 3)));
    // Layer 1's clear column lets layer 3 answer; so does a point off layer 1.
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(4, 3)), layerAlpha(3, Point(4, 3)));
    EXPECT_GT(animationAlphaAt(animation.get(), record, Point(4, 3)), 0.0f);
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(11, 9)), layerAlpha(3, Point(11, 9)));
}

TEST_F(SpriteAlphaTest, clearOrMissingPlacesAnswerZero) {
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(0, 5)), 0.0f) << "every layer clear";
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(12, 5)), 0.0f) << "right of every layer";
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(-1, 5)), 0.0f);
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(5, 10)), 0.0f) << "below every layer";
    EXPECT_EQ(animationAlphaAt(nullptr, record, Point(6, 3)), 0.0f);
    SpriteDrawRecord elsewhere = record;
    elsewhere.direction = 3;
    EXPECT_EQ(animationAlphaAt(animation.get(), elsewhere, Point(6, 3)), 0.0f) << "no such cell";
    elsewhere = record;
    elsewhere.frame = 0;
    EXPECT_EQ(animationAlphaAt(animation.get(), elsewhere, Point(6, 3)), 0.0f) << "an empty cell";
}

TEST_F(SpriteAlphaTest, offsetsFarOutsideTheIntRangeLeaveThePointOffTheLayer) {
    animation->cell(1, 2)->parts[3].offset = Point(INT32_MIN, INT32_MIN);
    EXPECT_EQ(animationAlphaAt(animation.get(), record, Point(INT32_MAX, INT32_MAX)), 0.0f);
}

}  // namespace
