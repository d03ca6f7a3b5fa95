/*
 * Checks the controls that show images: where they draw, which part of the image they use and what
 * colour scale the palette has at that moment. The drawing tests pass a context that records each
 * drawImage() call instead of painting, then compare the recorded lists. Images are put into the
 * fixture's files under a name before a control asks for them. Some controls get a manager, others
 * a null parent and live on the stack of the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/WAnimation.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"

namespace {

using controltest::ControlTest;

/// Records every image drawn: the point, the source rectangle and the
/// colour scale of its palette at the time of the draw.
class PictureRecordingContext : public DrawContext {
public:
    explicit PictureRecordingContext(Image* target)
        : DrawContext(target, Rect(0, 0, target->width(), target->height())) {}
    void drawImage(Image* image, Point at, const Rect* sourceRect, const Rect*) override {
        // The base class is not called, so the target stays unpainted. Each call adds one entry to
        // all three lists, and the same index means the same draw. A missing source rectangle or
        // palette is stored as -1 values, which keeps the lists in step.
        points.push_back(at);
        sources.push_back(sourceRect != nullptr ? *sourceRect : Rect(-1, -1, -1, -1));
        const Palette* palette = image != nullptr ? image->palette() : nullptr;
        scales.push_back(palette != nullptr ? palette->colorScale() : ColorVector(-1.0f, -1.0f, -1.0f));
    }
    std::vector<Point> points;
    std::vector<Rect> sources;
    std::vector<ColorVector> scales;
};

class PictureTest : public ControlTest {
protected:
    // The context's constructor reads the width and height of the screen, so screen has to be
    // declared before context.
    PictureTest() : screen(Point(200, 200)), context(&screen) {}

    Image32 screen;
    PictureRecordingContext context;
};

TEST_F(PictureTest, aPictureAtAPositionTakesItsImagesSizeAndAlwaysTakesTheMouse) {
    files.set("back.zar", controltest::zarImage(Point(320, 200)));
    auto* sized = new WPicture(&manager, Point(5, 6), String("back"));
    EXPECT_EQ(sized->rect(), Rect(5, 6, 325, 206));
    auto* missing = new WPicture(&manager, Point(5, 6), String("nothing"));
    // With no image the size is 0 x 0, and the rectangle shrinks to the point (5, 6).
    EXPECT_EQ(missing->rect(), Rect(5, 6, 5, 6));
    EXPECT_EQ(missing->image(), nullptr);
    auto* unnamed = new WPicture(&manager, Rect(0, 0, 10, 10), String());
    EXPECT_EQ(unnamed->image(), nullptr);
    EXPECT_TRUE(unnamed->onMousePress(Point(1, 1), 1, 0)) << "never clicked through";
    unnamed->draw(context);
    EXPECT_TRUE(context.points.empty());
    // The true lets the control take the image's size, so the 10 x 10 rectangle grows to 320 x
    // 200.
    unnamed->setImage(String("back"), true);
    EXPECT_EQ(unnamed->rect(), Rect(0, 0, 320, 200));
    EXPECT_FALSE(unnamed->isTransparent());
    unnamed->transparent = true;
    EXPECT_TRUE(unnamed->isTransparent());
}

TEST_F(PictureTest, theImageIsCentredWithHalvesTruncatedTowardZero) {
    files.set("wide.zar", controltest::zarImage(Point(101, 20)));
    WPicture picture(nullptr, Rect(0, 0, 100, 40), String("wide"));
    // Across, (100 - 101) / 2 is 0 in C++ integer division, where rounding down would give -1.
    // Down, (40 - 20) / 2 is 10.
    picture.draw(context);
    ASSERT_EQ(context.points.size(), 1u);
    EXPECT_EQ(context.points[0], Point(0, 10)) << "the half of -1 is 0";
}

TEST_F(PictureTest, aTintedPictureScalesItsPaletteOnEveryDraw) {
    files.set("face.zar", controltest::zarImage(Point(8, 8)));
    WPicture picture(nullptr, Rect(0, 0, 8, 8), String("face"));
    ASSERT_NE(picture.image()->palette(), nullptr);
    picture.tinted = true;
    // Binding the reference to a member of the temporary keeps the whole Style alive until the
    // test ends.
    const ColorVector& green = Style().color_consoleGreen;
    const ColorVector expected(0.25f + 0.75f * green.r, 0.25f + 0.75f * green.g, 0.25f + 0.75f * green.b);
    for (int i = 0; i < 2; ++i) {
        // Clearing the shading before each draw means the second draw cannot pass on a scale left
        // over from the first.
        picture.image()->palette()->resetShading();
        picture.draw(context);
        EXPECT_EQ(context.scales.back(), expected);
    }
}

TEST_F(PictureTest, aTintLastsOnlyForItsOwnDrawOfTheSharedImage) {
    files.set("face.zar", controltest::zarImage(Point(8, 8)));
    WPicture tinted(nullptr, Rect(0, 0, 8, 8), String("face"));
    WPicture plain(nullptr, Rect(0, 0, 8, 8), String("face"));
    ASSERT_EQ(tinted.image(), plain.image()) << "one image from the cache, one palette";
    tinted.tinted = true;
    const ColorVector own(0.5f, 0.25f, 1.0f);
    // Both pictures share this palette. The tinted draw has to change the scale and then put this
    // value back, or the plain picture would be drawn tinted too.
    plain.image()->palette()->setColorScale(own);
    tinted.draw(context);
    plain.draw(context);
    ASSERT_EQ(context.scales.size(), 2u);
    EXPECT_NE(context.scales[0], own);
    EXPECT_EQ(context.scales[1], own) << "the later plain picture is not tinted";
    EXPECT_EQ(plain.image()->palette()->colorScale(), own);
}

TEST_F(PictureTest, aHorizontalBarIsCapsAroundRepeatedMiddles) {
    files.set("bar.zar", controltest::zarImage(Point(30, 7)));
    WHorizTileWindow bar(nullptr, Point(0, 0), 100, 5, String("bar"));
    EXPECT_EQ(bar.rect(), Rect(0, 0, 100, 7));
    bar.draw(context);
    std::vector<std::int32_t> xs;
    for (const Point& p : context.points) xs.push_back(p.x);
    // The caps take 5 columns each, which leaves a middle of 30 - 10 = 20. Whole middles go to 5,
    // 25, 45 and 65; the one at 85 has only 10 columns left before the right cap at 95.
    EXPECT_EQ(xs, (std::vector<std::int32_t>{0, 5, 25, 45, 65, 85, 95}));
    EXPECT_EQ(context.sources.front(), Rect(0, 0, 5, 7));
    EXPECT_EQ(context.sources[1], Rect(5, 0, 25, 7));
    EXPECT_EQ(context.sources[5], Rect(5, 0, 15, 7)) << "ten columns of the middle";
    EXPECT_EQ(context.sources.back(), Rect(25, 0, 30, 7));
}

TEST_F(PictureTest, aVerticalBarAndCapsThatFillTheImageStillDrawBothCaps) {
    files.set("column.zar", controltest::zarImage(Point(6, 30)));
    WVertTileWindow column(nullptr, Point(0, 0), 100, 5, String("column"));
    EXPECT_EQ(column.rect(), Rect(0, 0, 6, 100));
    column.draw(context);
    std::vector<std::int32_t> ys;
    for (const Point& p : context.points) ys.push_back(p.y);
    EXPECT_EQ(ys, (std::vector<std::int32_t>{0, 5, 25, 45, 65, 85, 95}));

    context.points.clear();
    files.set("caps.zar", controltest::zarImage(Point(30, 7)));
    // Two caps of 15 use up all 30 columns, so the middle is 0 wide. Stepping by that width would
    // never reach the end, so the repeat has to be skipped. Only points was cleared above, so
    // sources and scales still hold the first bar's entries.
    WHorizTileWindow capsOnly(nullptr, Point(0, 0), 100, 15, String("caps"));
    capsOnly.draw(context);
    EXPECT_EQ(context.points, (std::vector<Point>{Point(0, 0), Point(85, 0)})) << "no middle to repeat";
}

TEST_F(PictureTest, aProgressBarFillsByTheLimitedFractionAndRepaintsOnlyOnAChange) {
    auto* bar = new WProgressBar(&manager, Rect(0, 0, 104, 10));
    struct Case {
        float fraction;
        std::int32_t fill;
    };
    // Of the 104 pixels 100 can be filled. Fractions are held to 0 to 1, and 0.999 gives 99.9, cut
    // to 99.
    for (const Case& c : {Case{0.5f, 50}, Case{-1.0f, 0}, Case{2.0f, 100}, Case{0.999f, 99}}) {
        bar->setProgress(c.fraction);
        EXPECT_EQ(bar->fillWidth(), c.fill) << c.fraction;
    }
    // Drawing empties the dirty region, so whatever is in it afterwards comes from the
    // setProgress() calls below.
    manager.rootDraw();
    bar->setProgress(0.999f);
    EXPECT_TRUE(manager.dirtyRegion().empty()) << "the same width again";
    bar->setProgress(0.25f);
    EXPECT_FALSE(manager.dirtyRegion().empty());
}

TEST_F(PictureTest, anAnimationKeepsItsImageWhenAFileIsMissing) {
    files.set("anim.zar", controltest::zarImage(Point(9, 4)));
    WAnimation animation(nullptr, Rect(0, 0, 20, 20), String("anim.zar"));
    ASSERT_NE(animation.image(), nullptr);
    EXPECT_EQ(animation.image()->width(), 9);
    ImageZAR* shown = animation.image();
    animation.loadImageFile(String("missing.zar"));
    EXPECT_EQ(animation.image(), shown);

    Image32 source(Point(3, 2));
    // The source is an Image32, yet image() still returns an ImageZAR, now 3 wide. A null source
    // leaves that image in place, whereas setAnimation(nullptr) removes it.
    animation.setImageFrom(&source);
    EXPECT_EQ(animation.image()->width(), 3);
    animation.setImageFrom(nullptr);
    EXPECT_EQ(animation.image()->width(), 3);
    animation.setAnimation(nullptr);
    EXPECT_EQ(animation.image(), nullptr);
    animation.draw(context);
    EXPECT_TRUE(context.points.empty());
}

}  // namespace
