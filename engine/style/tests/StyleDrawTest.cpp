// The style's primitives against a literal painter of the frame table, and
// its text layouts through a font that records what it is asked to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"

namespace {

// Differs from every colour the frame and wallpaper tests paint, so a pixel that was wrongly drawn
// or wrongly left out shows up in the comparison.
const Color kBackground(1, 2, 3, 255);

// The rectangle is half open: right and bottom are the first column and row not painted.
struct Piece {
    Rect rect;
    ColorVector colour;
};

/// The pieces of one primitive as the frame table lists them, in order.
std::vector<Piece> framePieces(const Style& s, const std::string& op, const Rect& r, bool fill) {
    // For the rectangle (2, 1, 13, 10) used below, L is 2, T is 1, R is 13 and B is 10, so the
    // last painted column is 12 and the last row is 9.
    const std::int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    std::vector<Piece> pieces;
    // Each colour paints an upright and a level strip one pixel thick, and null leaves that pair
    // out. The strips of a ring do not overlap: in (2, 1, 13, 10) the outer top-left pair covers
    // column 2 for rows 1 to 8 and row 1 for columns 3 to 11. The corners at (12, 1) and (2, 9)
    // therefore belong to the bottom-right colour.
    const auto strips = [&](const ColorVector* outerTL, const ColorVector* innerTL, const ColorVector* outerBR,
                            const ColorVector* innerBR) {
        if (outerTL)
            pieces.insert(pieces.end(),
                          {{Rect(L, T, L + 1, B - 1), *outerTL}, {Rect(L + 1, T, R - 1, T + 1), *outerTL}});
        if (innerTL)
            pieces.insert(pieces.end(),
                          {{Rect(L + 1, T + 1, L + 2, B - 2), *innerTL}, {Rect(L + 2, T + 1, R - 2, T + 2), *innerTL}});
        if (outerBR)
            pieces.insert(pieces.end(), {{Rect(R - 1, T, R, B), *outerBR}, {Rect(L, B - 1, R - 1, B), *outerBR}});
        if (innerBR)
            pieces.insert(pieces.end(),
                          {{Rect(R - 2, T + 1, R - 1, B - 1), *innerBR}, {Rect(L + 1, B - 2, R - 2, B - 1), *innerBR}});
    };
    // What remains inside two rings of strips: (4, 3, 11, 8) for the rectangle (2, 1, 13, 10).
    const Rect inner2(L + 2, T + 2, R - 2, B - 2);
    if (op == "sunken") {
        if (fill) pieces.push_back({inner2, s.color_windowFill});
        strips(&s.color_panelShadow, &s.color_panelDkShadow, &s.color_panelLight, &s.color_panelFace);
    } else if (op == "groove") {
        if (fill) pieces.push_back({inner2, s.color_panelFace});
        strips(&s.color_panelShadow, &s.color_panelLight, &s.color_panelLight, &s.color_panelShadow);
    } else if (op == "raised") {
        if (fill) pieces.push_back({inner2, s.color_panelFace});
        strips(&s.color_panelFace, &s.color_panelLight, &s.color_panelDkShadow, &s.color_panelShadow);
    } else if (op == "buttonUp") {
        // A released button has no inner top-left strip, so its fill starts one pixel earlier and
        // takes that place: (3, 2, 11, 8) instead of (4, 3, 11, 8).
        if (fill) pieces.push_back({Rect(L + 1, T + 1, R - 2, B - 2), s.color_panelFace});
        strips(&s.color_panelLight, nullptr, &s.color_panelDkShadow, &s.color_panelShadow);
    } else if (op == "buttonDown") {
        // A pressed button has a single ring, so the fill reaches to one pixel from each edge. Its
        // four edges run the full length and meet in the corners, which is harmless because they
        // share one colour.
        if (fill) pieces.push_back({Rect(L + 1, T + 1, R - 1, B - 1), s.color_panelFace});
        pieces.insert(pieces.end(), {{Rect(L, T, R, T + 1), s.color_panelDkShadow},
                                     {Rect(L, B - 1, R, B), s.color_panelDkShadow},
                                     {Rect(L, T, L + 1, B), s.color_panelDkShadow},
                                     {Rect(R - 1, T, R, B), s.color_panelDkShadow}});
    }
    // An unknown name gives an empty list. The wallpaper test reads the last piece, so it depends
    // on each name in kOps producing at least one.
    return pieces;
}

// The names have to match those in framePieces; one that is missing here draws nothing and fails
// against the expected canvas.
void run(Style& s, const std::string& op, DrawContext& context, const Rect& r, bool fill) {
    if (op == "sunken") s.drawSunkenFrame(context, r, fill);
    if (op == "groove") s.drawGrooveFrame(context, r, fill);
    if (op == "raised") s.drawRaisedFrame(context, r, fill);
    if (op == "buttonUp") s.drawButtonUp(context, r, fill);
    if (op == "buttonDown") s.drawButtonDown(context, r, fill);
}

// Works out the byte colour without Style::toColor, so an error there cannot hide by appearing on
// both sides. The limits are applied before the narrowing, and the fraction is cut off: 0.5 gives
// 127.5 and so 127. Color takes blue first, then green and red.
Color byteColour(const ColorVector& c) {
    const auto byte = [](float v) {
        const float scaled = v * 255.0f;
        return static_cast<std::uint8_t>(scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : static_cast<int>(scaled));
    };
    return Color(byte(c.b), byte(c.g), byte(c.r), 255);
}

Ref<Image32> canvas() {
    Ref<Image32> image = makeRef<Image32>(Point(16, 12));
    ImageLock lock(*image);
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) image->setPixel(Point(x, y), kBackground);
    }
    return image;
}

/// A canvas with every pixel of each piece, in order, set to colourAt(piece, pixel).
template <class ColourAt>
Ref<Image32> paintedCanvas(const std::vector<Piece>& pieces, ColourAt colourAt) {
    Ref<Image32> image = canvas();
    // Later pieces overwrite earlier ones. The callback receives the pixel as well as the piece,
    // so the same loop can paint flat colours or a tiled image.
    for (const Piece& piece : pieces) {
        for (std::int32_t y = piece.rect.top; y < piece.rect.bottom; ++y) {
            for (std::int32_t x = piece.rect.left; x < piece.rect.right; ++x) {
                image->setPixel(Point(x, y), colourAt(piece, Point(x, y)));
            }
        }
    }
    return image;
}

/// Every pixel of two canvases is the same; else the first that differs.
testing::AssertionResult samePixels(const Image32& drawn, const Image32& expected) {
    // Both images must be at least 16 by 12, the size canvas makes. Stopping at the first
    // difference gives one message with its position instead of up to 192.
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            const Color got = drawn.getPixel(Point(x, y));
            const Color want = expected.getPixel(Point(x, y));
            if (!(got == want)) {
                return testing::AssertionFailure()
                       << "at " << x << "," << y << ": drawn " << testing::PrintToString(got) << ", expected "
                       << testing::PrintToString(want);
            }
        }
    }
    return testing::AssertionSuccess();
}

/// A style whose colours all differ, so every misplaced piece shows.
void distinctColours(Style& s) {
    // These are the five colours the frames and button faces use. They still differ after
    // conversion to bytes, where 0.9 becomes 229, 0.5 becomes 127 and 0.1 becomes 25.
    s.color_panelLight = ColorVector(0.9f, 0.1f, 0.1f);
    s.color_panelFace = ColorVector(0.1f, 0.9f, 0.1f);
    s.color_panelShadow = ColorVector(0.1f, 0.1f, 0.9f);
    s.color_panelDkShadow = ColorVector(0.5f, 0.5f, 0.0f);
    s.color_windowFill = ColorVector(0.0f, 0.5f, 0.5f);
}

// Each name has to be known to both run and framePieces.
const char* const kOps[] = {"sunken", "groove", "raised", "buttonUp", "buttonDown"};

TEST(StyleDrawTest, framesAndFacesArePixelExactWithoutWallpaper) {
    Style s;
    distinctColours(s);
    // Leaves background on all four sides of the canvas: two columns left, one row above, three
    // columns right and two rows below. A strip drawn outside the rectangle is therefore caught.
    const Rect r(2, 1, 13, 10);
    for (const char* op : kOps) {
        // Without fill the interior has to keep the background, which shows that the edges alone
        // were drawn.
        for (const bool fill : {true, false}) {
            Ref<Image32> drawn = canvas();
            DrawContext context(drawn.get(), Rect(0, 0, 16, 12));
            run(s, op, context, r, fill);
            Ref<Image32> expected = paintedCanvas(framePieces(s, op, r, fill),
                                                  [](const Piece& piece, Point) { return byteColour(piece.colour); });
            ASSERT_TRUE(samePixels(*drawn, *expected)) << op << (fill ? " filled" : " edges");
        }
    }
}

/// A 3 x 2 wallpaper of six opaque colours.
Ref<ImageZAR> wallpaperImage() {
    Ref<Image8Pal> colours = makeRef<Image8Pal>(Point(3, 2));
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(3, 2));
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors({Color(10, 20, 30, 255), Color(40, 50, 60, 255), Color(70, 80, 90, 255),
                            Color(100, 110, 120, 255), Color(130, 140, 150, 255), Color(160, 170, 180, 255)});
    colours->setPalette(palette);
    // Both images stay locked while their rows are written and until the wallpaper has been built
    // from them, since the locks end only after the return value is made.
    ImageLock a(*colours);
    ImageLock b(*alpha);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            // Each pixel gets its own palette entry, from 0 at the top left to 1 * 3 + 2 = 5 at
            // the bottom right, so a tile shifted by one pixel in either direction does not match.
            colours->row(y)[x] = static_cast<std::uint8_t>(y * 3 + x);
            alpha->row(y)[x] = 255;
        }
    }
    return makeRef<ImageZAR>(*colours, *alpha, false);
}

TEST(StyleDrawTest, withAWallpaperEveryPieceIsTheWallpaperTiledFromTheTargetsCorner) {
    Style s;
    distinctColours(s);
    Ref<ImageZAR> paper = wallpaperImage();
    s.wallpaper = paper.get();
    s.wallpaper->retain();  // the style releases its own reference
    // A tint of 0 leaves the wallpaper's own colours unchanged, so the drawn pixels can be
    // compared directly with the image.
    s.misc_wallpaperTint = 0.0f;
    const Rect r(2, 1, 13, 10);
    for (const char* op : kOps) {
        for (const bool fill : {true, false}) {
            Ref<Image32> drawn = canvas();
            DrawContext context(drawn.get(), Rect(0, 0, 16, 12));
            run(s, op, context, r, fill);
            const std::vector<Piece> pieces = framePieces(s, op, r, fill);
            // The tiles start at the target's corner, not at the frame's. The frame's first pixel,
            // (2, 1), must show wallpaper pixel (2 % 3, 1 % 2) = (2, 1); tiling from the frame
            // would show (0, 0) there.
            Ref<Image32> expected =
                paintedCanvas(pieces, [&](const Piece&, Point p) { return paper->getPixel(Point(p.x % 3, p.y % 2)); });
            ASSERT_TRUE(samePixels(*drawn, *expected)) << op << (fill ? " filled" : " edges");
            // The last piece set the blend toward its colour by the tint.
            EXPECT_EQ(paper->palette()->blendColor(), pieces.back().colour) << op;
            EXPECT_EQ(paper->palette()->blendAmount(), 0.0f);
        }
    }
    // Filling nothing still resets the shading.
    paper->palette()->setBlendColor(ColorVector(1, 0, 0), 0.5f);
    Ref<Image32> drawn = canvas();
    DrawContext context(drawn.get(), Rect(0, 0, 16, 12));
    s.fillRect(context, r, ColorVector(0, 0, 1), false);
    EXPECT_EQ(paper->palette()->blendAmount(), 0.0f);
    EXPECT_EQ(drawn->getPixel(Point(5, 5)), kBackground);
}

TEST(StyleDrawTest, colourComponentsAreClampedAndFillRectWithoutFillDrawsNothing) {
    // 1.2 would give 306 and is held at 255, -0.1 is held at 0, and 0.5 gives 127.5, cut to 127.
    // The expected value lists blue first, so the 255 from red stands third.
    EXPECT_EQ(Style::toColor(ColorVector(1.2f, -0.1f, 0.5f)), Color(127, 0, 255, 255));
    // Values close to a whole number show truncation, not rounding: 0.999 gives 254.7 and becomes
    // 254, 0.0039 gives 0.99 and becomes 0, and 0.0040 gives 1.02 and becomes 1.
    EXPECT_EQ(Style::toColor(ColorVector(0.999f, 0.0039f, 0.0040f)), Color(1, 0, 254, 255));
    Style s;
    Ref<Image32> drawn = canvas();
    DrawContext context(drawn.get(), Rect(0, 0, 16, 12));
    s.fillRect(context, Rect(1, 1, 5, 5), ColorVector(1.2f, -0.1f, 0.0f), false);
    EXPECT_EQ(drawn->getPixel(Point(2, 2)), kBackground);
    s.fillRect(context, Rect(1, 1, 5, 5), ColorVector(1.2f, -0.1f, 0.0f), true);
    EXPECT_EQ(drawn->getPixel(Point(2, 2)), Color(0, 0, 255, 255));
    // The rectangle ends before column 5 and row 5, so this pixel is the first one outside its
    // corner.
    EXPECT_EQ(drawn->getPixel(Point(5, 5)), kBackground);
}

/// Every character 6 wide (the space too), lines 8 high; records each draw.
class RecordingFont : public Font {
public:
    struct Call {
        Point pen;
        std::string text;
        // Compares pen and text, which lets a test compare whole vectors of calls at once.
        friend bool operator==(const Call&, const Call&) = default;
    };

    // Draws nothing and returns the pen position after the text, as a font must for whatever
    // follows it: three characters from x = 10 end at 28.
    std::int32_t drawText(Image*, const Point& pen, const String& text, const Rect*) override {
        calls.push_back({pen, std::string(text.c_str(), text.length())});
        return pen.x + 6 * static_cast<std::int32_t>(text.length());
    }
    void* getExtra() const override { return nullptr; }
    std::int32_t getHeight() const override { return 8; }
    Point charSize(char) const override { return Point(6, 8); }
    Point textSize(const String& text) const override { return Point(6 * static_cast<std::int32_t>(text.length()), 8); }
    // Is not recorded, so text drawn one character at a time would leave the list of calls empty
    // and fail the tests.
    std::int32_t drawChar(Image*, const Point& pen, char, const Rect*) override { return pen.x + 6; }
    void setColour(const ColorVector& c) override { colour = c; }
    ColorVector getColour() const override { return colour; }
    const String& getName() const override { return name_; }
    const String& getPath() const override { return name_; }

    std::vector<Call> calls;
    ColorVector colour;

private:
    String name_ = "recording";
};

// Returns what the style asked the font to draw for one text and layout. The default rectangle is
// 100 by 40, placed away from the origin so that an offset left out of a position shows.
std::vector<RecordingFont::Call> layout(const std::string& text, int mode, const Rect& r = Rect(10, 20, 110, 60)) {
    Style s;
    RecordingFont font;
    Image32 target(Point(200, 100));
    DrawContext context(&target, Rect(0, 0, 200, 100));
    s.drawText(context, &font, ColorVector(0.5f, 0.5f, 0.5f), r, String(text.c_str()), mode, false);
    // The style has to hand its colour to the font; this is checked for every layout that goes
    // through here.
    EXPECT_EQ(font.colour, ColorVector(0.5f, 0.5f, 0.5f));
    return font.calls;
}

TEST(StyleTextTest, singleLineLayoutsPlaceTheTextAndCentreItVertically) {
    using C = RecordingFont::Call;
    // Rectangle 100 x 40: the line's top is 20 + (40 - 8) / 2 = 36.
    EXPECT_EQ(layout("abc", 0), (std::vector<C>{{Point(10, 36), "abc"}}));
    // Three characters are 18 wide, so the right-aligned text starts at 92 and ends exactly at the
    // edge, 110.
    EXPECT_EQ(layout("abc", 1), (std::vector<C>{{Point(10 + 100 - 18, 36), "abc"}}));
    // Half of the free width is (100 - 18) / 2 = 41.
    EXPECT_EQ(layout("abc", 2), (std::vector<C>{{Point(10 + 41, 36), "abc"}}));
    // 9 is no value of Layout, and such a number is laid out as left-aligned.
    EXPECT_EQ(layout("abc", 9), (std::vector<C>{{Point(10, 36), "abc"}}));
    // 18 characters are 108 wide: centred, it starts half the excess left of the rectangle.
    EXPECT_EQ(layout(std::string(18, 'w'), 2), (std::vector<C>{{Point(10 - 4, 36), std::string(18, 'w')}}));
    // An odd height difference truncates: (41 - 8) / 2 = 16.
    EXPECT_EQ(layout("a", 0, Rect(0, 0, 50, 41)), (std::vector<C>{{Point(0, 16), "a"}}));
}

TEST(StyleTextTest, wrappedLayoutsBreakBeforeTheWordThatWouldPassTheWidth) {
    using C = RecordingFont::Call;
    // Each word and its space count; lines advance by 8 + 8 / 4 = 10.
    const std::string text = "  aaaa bbbb cccccc  d ee ffffffffffffffffff gg";
    // Runs of spaces count as one separator and leading ones vanish. A word is tested without the
    // space after it: cccccc ends at 60 + 36 = 96 and fits, though its space brings the line to
    // 102. Wrapped text starts at the rectangle's top, 20, and is not centred vertically.
    const std::vector<C> left = {
        {Point(10, 20), "aaaa bbbb cccccc "},    // 96 + 6: "d" would end at 108
        {Point(10, 30), "d ee "},                // the 108-wide word does not fit after them
        {Point(10, 40), "ffffffffffffffffff "},  // alone, it overflows
        {Point(10, 50), "gg "},
    };
    EXPECT_EQ(layout(text, 3), left);
    // Only the pen's x depends on the alignment; the breaks, texts and rows stay as they are.
    std::vector<C> right = left;
    // The space that ends each line is part of its width, so this line of 17 characters is 102
    // wide and starts at 8, two pixels left of the rectangle.
    right[0].pen.x = 10 + 100 - 102;
    right[1].pen.x = 10 + 100 - 30;
    right[2].pen.x = 10 + 100 - 114;
    right[3].pen.x = 10 + 100 - 18;
    EXPECT_EQ(layout(text, 4), right);
    std::vector<C> centred = left;
    centred[0].pen.x = 10 + (100 - 102) / 2;  // -1: truncated toward zero
    centred[1].pen.x = 10 + 35;
    // The long word with its space is 114 wide, and (100 - 114) / 2 = -7 moves it out evenly on
    // both sides.
    centred[2].pen.x = 10 - 7;
    centred[3].pen.x = 10 + 41;
    EXPECT_EQ(layout(text, 5), centred);
}

TEST(StyleTextTest, aFirstWordWiderThanTheRectangleLeavesTheFirstLineEmpty) {
    using C = RecordingFont::Call;
    // 18 characters are 108 wide, more than the 100 available. Without a slash the word cannot be
    // divided, and the break comes before it even on the first line, which is then drawn empty.
    const std::string wide(18, 'w');
    EXPECT_EQ(layout(wide + " x", 3),
              (std::vector<C>{{Point(10, 20), ""}, {Point(10, 30), wide + " "}, {Point(10, 40), "x "}}));
    // A text without words still causes one draw of an empty line. When centred, its width of 0
    // puts the pen in the middle, at 10 + 50.
    EXPECT_EQ(layout("", 3), (std::vector<C>{{Point(10, 20), ""}}));
    EXPECT_EQ(layout("   ", 5), (std::vector<C>{{Point(10 + 50, 20), ""}}));
}

// Pieces of a path join without a space while they fit. After missions/, 54 wide, the piece
// assault/ would end at 102 and starts a new line; uphill then ends at 84 on that line. The space
// after the path brings it to 90, so battle.txt would end at 150 and moves down. Unlike a wide
// word without slashes, the path leaves no empty first line, because its first piece fits.
TEST(StyleTextTest, aPathWiderThanTheLineBreaksAfterItsSlashesAndShowsWhole) {
    using C = RecordingFont::Call;
    // 100 wide: 16 characters. The path's first word is 23.
    EXPECT_EQ(layout("missions/assault/uphill battle.txt", 3),
              (std::vector<C>{
                  {Point(10, 20), "missions/"}, {Point(10, 30), "assault/uphill "}, {Point(10, 40), "battle.txt "}}));
    // One that fits is a word as any other.
    EXPECT_EQ(layout("maps/a.txt and more", 3),
              (std::vector<C>{{Point(10, 20), "maps/a.txt and "}, {Point(10, 30), "more "}}));
    // Right-aligned lines end at the edge as before, the break leaving no space.
    EXPECT_EQ(layout("missions/assault/uphill", 4),
              (std::vector<C>{{Point(10 + 100 - 54, 20), "missions/"}, {Point(10 + 100 - 90, 30), "assault/uphill "}}));
}

TEST(StyleTextTest, aNullFontMeansTheNormalFontAndUnderlineFollowsTheText) {
    RecordingFont font;  // outlives the style, which releases it
    Style s;
    Image32 target(Point(120, 60));
    DrawContext context(&target, Rect(0, 0, 120, 60));
    // The style has no font_normal yet, so the null font leads to no font at all, and the call has
    // to return without drawing.
    s.drawText(context, nullptr, ColorVector(1, 0, 0), Rect(0, 0, 100, 40), String("x"), 0, true);
    EXPECT_EQ(target.getPixel(Point(0, 24)), Color());  // nothing without fonts, not even the underline

    // The style releases font_normal when it is destroyed. This extra reference is the one it
    // gives up, so the font on the stack is not released to nothing.
    font.retain();
    s.font_normal = &font;
    // The line's top is (40 - 8) / 2 = 16, and the underline lies directly below the 8-high text,
    // on row 24. Three characters make it 18 wide, columns 0 to 17.
    s.drawText(context, nullptr, ColorVector(1, 0, 0), Rect(0, 0, 100, 40), String("xyz"), 0, true);
    ASSERT_EQ(font.calls.size(), 1u);
    EXPECT_EQ(font.calls[0].pen, Point(0, 16));
    // The image's line leaves out its end point: the text's 18 columns.
    for (std::int32_t x = 0; x < 18; ++x) EXPECT_EQ(target.getPixel(Point(x, 24)), Color(0, 0, 255, 255)) << x;
    // Column 18 is the first past the text, and the row above the underline stays clear because
    // this font paints nothing itself.
    EXPECT_EQ(target.getPixel(Point(18, 24)), Color());
    EXPECT_EQ(target.getPixel(Point(5, 23)), Color());
}

}  // namespace
