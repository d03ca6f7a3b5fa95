/*
 * Checks how tagged text is broken into lines, measured, coloured and drawn, down to exact pixels.
 * A test appends text to a layout that measures with the fixed-size fake font, then reads either
 * the layout's own line records or, after a draw, the pens and colours the font noted. Colour,
 * justification and other tag state carry over from one append to the next, so tests that run a
 * table of cases through the shared layout clear it before each one. The later tests lay the same
 * text out whole and in pieces and compare full descriptions, then bound how many glyphs an append
 * may measure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"

namespace {

using controltest::FakeFont;

const ColorVector kWhite(1.0f, 1.0f, 1.0f);
const ColorVector kYellow(1.0f, 1.0f, 0.0f);
const ColorVector kRed(1.0f, 0.0f, 0.0f);

// The layout is given a pointer to the font, so the font is declared before it: members are
// destroyed in reverse order, and the font outlives the layout.
class MarkupTest : public controltest::ControlTest {
protected:
    MarkupTest() {
        layout.setFont(&font);
        // 200 pixels hold 33 letters of 6 (198), so the short cases stay on one line; tests about
        // wrapping or alignment set their own width.
        layout.setWidth(200);
    }
    /// Draws every line from the top and answers the glyphs drawn, in order.
    std::string drawn(std::int32_t viewHeight = 1000) {
        // The font's record grows with every draw. Emptying it here makes both the answer and a
        // later look at font.drawn cover this draw alone.
        font.drawn.clear();
        Image32 target(Point(400, 400));
        DrawContext context(&target, Rect(0, 0, 400, 400));
        layout.draw(context, Point(0, 0), 0, viewHeight);
        return font.text();
    }
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> texts;
        for (const MarkupLine& line : layout.lines()) texts.emplace_back(line.text.c_str(), line.text.length());
        return texts;
    }

    FakeFont font;
    MarkupLayout layout;
};

TEST_F(MarkupTest, escapesUnknownAndIncompleteTagsShowLiterally) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // Tag letters are case-sensitive, and a tag lacking its value or closing bracket stays
    // visible. Between <p+> and <p-> everything is literal, so there the tilde and both "<" of a
    // pair show, while outside a doubled mark shows once.
    const Case cases[] = {
        {"a<<b", "a<b"},
        {"a~~b", "a~b"},
        {"<Cx>hi", "<Cx>hi"},
        {"<cr>hi", "<cr>hi"},
        {"<Cr", "<Cr"},
        {"<tabwidth>x", "<tabwidth>x"},
        {"<rgb>x<col>y", "<rgb>x<col>y"},
        {"<img:>x", "<img:>x"},
        {"<p+><Cr>~x<<y<p->z", "<Cr>~x<<yz"},
        {"<Cr>a<Jc><b+>b", "ab"},
        {"end~", "end~"},
    };
    for (const Case& c : cases) {
        layout.clear();
        layout.append(String(c.text));
        EXPECT_EQ(drawn(), c.shown) << c.text;
    }
}

TEST_F(MarkupTest, quotedTextShowsExactlyWhatItHolds) {
    const char* const texts[] = {"<p-><img:x>", "~a<<b>", "<p+>x<p->y<Cr>", "a < b ~ c"};
    for (const char* text : texts) {
        layout.clear();
        // Green before the quoted text and <C-> after it show that quoting leaves the surrounding
        // markup working: each quoted glyph must be green, and the "!" is exempt because the
        // colour has been put back by then. No sample contains a "!" itself.
        layout.append(String("<Cg>") + quoteMarkup(String(text)) + String("<C->!"));
        EXPECT_EQ(drawn(), std::string(text) + "!") << text;
        for (const FakeFont::Drawn& d : font.drawn) {
            if (d.text != "!") {
                EXPECT_EQ(d.colour, ColorVector(0.0f, 1.0f, 0.0f)) << text;
            }
        }
    }
    // Two samples hold text shaped like an image tag; had it been read as a tag, the layout would
    // have tried to open a picture.
    EXPECT_TRUE(files.opened().empty()) << "no image was asked for";
    EXPECT_STREQ(quoteMarkup(String("a<~")).c_str(), "a<<~~");
}

TEST_F(MarkupTest, aTildeHighlightsTheNextCharacterInYellow) {
    layout.append(String("~ab<b+>c<b->d"));
    drawn();
    ASSERT_EQ(font.drawn.size(), 4u);
    // The tilde covers a alone, so b is white again, whereas <b+> lasts until <b->: c is yellow
    // and d white.
    const ColorVector expected[] = {kYellow, kWhite, kYellow, kWhite};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(font.drawn[i].colour, expected[i]) << i;
}

TEST_F(MarkupTest, colourTags) {
    struct Case {
        const char* tag;
        std::uint32_t word;
    };
    // Words read as alpha, red, green, blue. In <rgb> each part is limited to 0..255 and a missing
    // one is 0, so 300,-5,7 gives FF,00,07 with full alpha. <col> takes the whole signed number,
    // alpha included: -65536 is 0xFFFF0000, but 16711680 is 0x00FF0000 with alpha 0, and a number
    // too large stops at 0x7FFFFFFF.
    const Case cases[] = {
        {"<rgb:255,0,0>", 0xFFFF0000u},
        {"<col:-65536>", 0xFFFF0000u},
        {"<rgb:300,-5,7>", 0xFFFF0007u},
        {"<rgb:1>", 0xFF010000u},
        {"<Co>", 0xFFFF7F00u},
        {"<Fg>", 0xFF3CF800u},
        {"<Fy>", 0xFFFCFC7Cu},
        {"<Cc>", 0xFF00FFFFu},
        {"<Cr><C->", 0xFFFFFFFFu},
        {"<Cr><default>", 0xFFFFFFFFu},
        {"<col:16711680>", 0x00FF0000u},
        {"<Ck><L:nan>", 0xFF000000u},
        {"<col:99999999999>", 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        layout.clear();
        layout.append(String(c.tag) + String("x"));
        EXPECT_EQ(layout.colour().word(), c.word) << c.tag;
    }
    layout.clear();
    layout.append(String("<rgb:100,100,100><L>"));
    EXPECT_GT(layout.colour().r, 100);
    // This continues the same line, whose colour is already lightened, so the tag sets 100 again
    // to give the darkening a known start.
    layout.append(String("<rgb:100,100,100><D:0.5>"));
    EXPECT_LT(layout.colour().r, 100);
}

TEST_F(MarkupTest, tabsStepByTheTabWidthInSpaces) {
    struct Case {
        const char* text;
        std::int32_t secondPen;
    };
    // The right-justified row must stay last: the checks after the loop read the glyphs it left in
    // the font. It also expects the default step of 20 straight after a row that set 15 spaces, so
    // clear() has to restore the tab width.
    const Case cases[] = {
        {"a\tb", 20},               // 5 spaces of 4 pixels
        {"<tabwidth:3>a\tb", 12},   // the next multiple of 12
        {"<tabwidth:16>a\tb", 6},   // 16 keeps only its low bits: 0, which does not move
        {"<tabwidth:31>a\tb", 60},  // 15
        {"<tabwidth:99>a\tb", 60},  // limited to 31, then 15
        {"<tabwidth:-1>a\tb", 60},  // read as unsigned
        {"<Jr>a\tb", 0},            // other justifications add the step
    };
    for (const Case& c : cases) {
        layout.clear();
        layout.append(String(c.text));
        drawn();
        ASSERT_EQ(font.drawn.size(), 2u) << c.text;
        // 0 marks the row whose distance is checked after the loop instead.
        if (c.secondPen != 0) {
            EXPECT_EQ(font.drawn[1].pen.x - font.drawn[0].pen.x, c.secondPen) << c.text;
        }
    }
    EXPECT_EQ(font.drawn[1].pen.x - font.drawn[0].pen.x, 6 + 20) << "right-justified: the pen gains the step";
    EXPECT_EQ(font.drawn[1].pen.x + FakeFont::kWidth, 200) << "and the line ends at the right edge";
}

TEST_F(MarkupTest, piecesContinueTheLastLineUnlessItEndedWithALineFeed) {
    // append answers how many lines it started: 1 for the first text, 0 when the text joins an
    // open line. A line feed closes the line, so the next piece starts another.
    EXPECT_EQ(layout.append(String("one")), 1);
    EXPECT_EQ(layout.append(String(" two")), 0);
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"one two"}));
    EXPECT_EQ(layout.height(), FakeFont::kHeight + 1);
    layout.clear();
    EXPECT_EQ(layout.append(String("one\n")), 1);
    EXPECT_EQ(layout.append(String("two")), 1);
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"one\n", "two"}));
    EXPECT_EQ(layout.height(), 2 * (FakeFont::kHeight + 1));
}

TEST_F(MarkupTest, linesWrapAtTheLastSpaceOrBeforeTheCharacterThatReachesTheWidth) {
    struct Case {
        std::int32_t width;
        const char* text;
        std::vector<std::string> lines;
    };
    // Reaching the width already wraps: "aaa bbb" is 18 + 4 + 18 = 40, so at width 40 bbb moves
    // down. The break space stays in the next line's text but takes no room there, which is why "
    // bbb" measures 18.
    const std::vector<Case> cases = {
        {40, "abcdefghij", {"abcdef", "ghij"}},        // g would end at 42
        {40, "aaa bbb ccc", {"aaa", " bbb", " ccc"}},  // the space goes with the next line, dropped there
        {5, "abc", {"a", "b", "c"}},                   // a line holds at least one character
        {40, "ab\n   cd", {"ab\n", "   cd"}},          // after a line feed leading spaces stay
        {40, "<Cr>abcdefgh", {"<Cr>abcdef", "gh"}},
        {4, "abc", {}},  // too narrow: nothing is laid out
    };
    for (const Case& c : cases) {
        layout.clear();
        layout.setWidth(c.width);
        layout.append(String(c.text));
        EXPECT_EQ(lineTexts(), c.lines) << c.text;
        // The floor of 6 is for the width of 5, where a line still holds one letter and so sticks
        // out by a pixel.
        for (const MarkupLine& line : layout.lines()) EXPECT_LE(line.lineWidth, std::max(c.width, 6)) << c.text;
    }
    layout.clear();
    layout.setWidth(40);
    layout.append(String("ab\n   cd"));
    drawn();
    EXPECT_EQ(font.drawn.back().pen.x, 3 * FakeFont::kSpace + FakeFont::kWidth) << "kept spaces are glyphs";
}

TEST_F(MarkupTest, aJustifiedParagraphStretchesEveryLineButItsLast) {
    layout.setWidth(61);
    layout.append(String("<Jj>aaa bbb ccc ddd\nx\n"));
    ASSERT_EQ(layout.lines().size(), 3u);
    drawn();
    // First line "aaa bbb" (7 glyphs, 40 wide, 3.5 more per gap) ends at the right edge.
    ASSERT_GE(font.drawn.size(), 9u);
    // The spare 61 - 40 = 21 pixels are shared over 6 gaps, the space counting as a glyph. Glyph 6
    // starts at 34 unstretched, plus 21 is 55, and its 6 pixels end at 61. Fractions are dropped
    // when placing: 3.5 moves glyph 1 by 3, and 7 moves glyph 2 by 7.
    EXPECT_EQ(font.drawn[6].pen.x + FakeFont::kWidth, 61);
    EXPECT_EQ(font.drawn[1].pen.x, 6 + 3);
    EXPECT_EQ(font.drawn[2].pen.x, 12 + 7);
    EXPECT_EQ(font.drawn[0].pen.x, 0);
    // The last line of the paragraph ("ccc ddd") and the one-glyph line are not stretched.
    EXPECT_EQ(font.drawn[7].pen.x, 0);
    EXPECT_EQ(font.drawn[8].pen.x, 6);
    EXPECT_EQ(font.drawn.back().pen.x, 0);
    EXPECT_EQ(layout.maxRight(), 61);
}

TEST_F(MarkupTest, alignmentOffsetsComeFromTheFirstGlyphsJustification) {
    layout.setWidth(100);
    layout.append(String("<Jr>ab\n<Jc>ab\nab"));
    ASSERT_EQ(layout.lines().size(), 3u);
    // "ab" is 12 wide, so right alignment leaves 100 - 12 = 88 before it and centring half of
    // that, 44.
    EXPECT_EQ(layout.lines()[0].alignOffset, 88);
    EXPECT_EQ(layout.lines()[1].alignOffset, 44);
    EXPECT_EQ(layout.lines()[2].alignOffset, 44) << "the justification carries on";
    EXPECT_EQ(layout.minAlignOffset(), 44);
    EXPECT_EQ(layout.maxRight(), 100);
}

TEST_F(MarkupTest, maxLinesKeepsTheLastLines) {
    layout.setMaxLines(3);
    for (int i = 1; i <= 5; ++i) {
        String text;
        text.format("line %d\n", i);
        // Still 1 from the fourth line on, although an old line is dropped and the count stays at
        // 3: the answer is lines started, not the change in size.
        EXPECT_EQ(layout.append(text), 1);
    }
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"line 3\n", "line 4\n", "line 5\n"}));
    EXPECT_EQ(layout.height(), 3 * (FakeFont::kHeight + 1));
}

TEST_F(MarkupTest, imagesAreGlyphsSittingOnTheLineBottom) {
    // The five letters take 30 pixels and the picture 20 plus 1 of spacing, 51 in all, so at width
    // 40 the picture moves to a second line.
    files.set("pic.zar", controltest::zarImage(Point(20, 15)));
    layout.setWidth(40);
    layout.append(String("abcde<img:pic>f"));
    ASSERT_EQ(lineTexts(), (std::vector<std::string>{"abcde", "<img:pic>f"})) << "the image keeps its tag";
    const MarkupLine& second = layout.lines()[1];
    EXPECT_EQ(second.height, 15);
    EXPECT_EQ(second.glyphCount, 2);
    EXPECT_EQ(second.lineWidth, 21 + 6);
    EXPECT_EQ(drawn(), "abcdef") << "the closing bracket stands for the image";
    // The first line takes 11, glyphs are drawn 1 below a line's top, and the letter, 10 high on a
    // line of 15, drops 5 to stand on the bottom: y is 17. Its x is the picture's 21.
    EXPECT_EQ(font.drawn.back().pen, Point(21, 11 + 1 + 5));

    layout.clear();
    layout.append(String("a<img:missing>b"));
    EXPECT_EQ(drawn(), "ab");
    // A picture that can't be found takes no width: only a and b count, 6 each.
    EXPECT_EQ(layout.lines()[0].lineWidth, 12);
}

TEST_F(MarkupTest, setColourAtALineStartSetsTheDefaultElseAppendsATag) {
    // Color takes blue first, so this is red, as the drawn colour confirms below. With no text yet
    // it becomes the default.
    layout.setColour(Color(0, 0, 255, 255));
    EXPECT_EQ(layout.defaultColour(), Color(0, 0, 255, 255));
    layout.append(String("ab"));
    layout.setColour(Color(0, 255, 0, 255));
    // The tag holds the colour word as a signed number: opaque green 0xFF00FF00 is -16711936.
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"ab<col:-16711936>"}));
    layout.append(String("c"));
    drawn();
    EXPECT_EQ(font.drawn.front().colour, kRed);
    EXPECT_EQ(font.drawn.back().colour, ColorVector(0.0f, 1.0f, 0.0f));
}

TEST_F(MarkupTest, drawingStartsAtTheLineTheScrollOffsetReaches) {
    for (int i = 0; i < 5; ++i) layout.append(String("x\n"));
    font.drawn.clear();
    Image32 target(Point(100, 100));
    DrawContext context(&target, Rect(0, 0, 100, 100));
    layout.draw(context, Point(3, 4), 22, 22);
    std::vector<std::int32_t> ys;
    for (const FakeFont::Drawn& d : font.drawn) ys.push_back(d.pen.y);
    // Lines are 11 apart; the second line's sum reaches 22 and it is drawn just above the view.
    EXPECT_EQ(ys, (std::vector<std::int32_t>{4 - 10, 4 + 1, 4 + 12}));
    EXPECT_EQ(font.drawn[0].pen.x, 3);
}

}  // namespace

namespace {

/// Everything measured about the lines, for comparing two layouts.
std::string describe(const MarkupLayout& layout) {
    std::string all;
    for (const MarkupLine& line : layout.lines()) {
        all += std::string(line.text.c_str(), line.text.length());
        // The starting colour and state are included because two lines can match in text and size
        // yet draw differently.
        all += "|h" + std::to_string(line.height) + " a" + std::to_string(line.alignOffset) + " w" +
               std::to_string(line.lineWidth) + " g" + std::to_string(line.glyphCount) + " c" +
               std::to_string(line.startColour.word()) + " s" + std::to_string(line.startState) + "\n";
    }
    // The closing state and colour are what the next append would go on from, so a wrong
    // carry-over shows even when all lines agree.
    return all + "height " + std::to_string(layout.height()) + " state " + std::to_string(layout.state()) + " colour " +
           std::to_string(layout.colour().word());
}

/// The text appended in pieces: the first split long, then step bytes at a time.
std::string inPieces(Font* font, std::int32_t width, const char* text, std::int32_t split, std::int32_t step) {
    MarkupLayout pieces;
    pieces.setFont(font);
    pieces.setWidth(width);
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    pieces.append(text, split);
    // With 10 bytes, split 4 and step 3 the pieces are 4, 3 and 3 bytes; the minimum keeps the
    // last piece inside the text.
    for (std::int32_t at = split; at < length; at += step) pieces.append(text + at, std::min(step, length - at));
    return describe(pieces);
}

std::string atOnce(Font* font, std::int32_t width, const char* text) {
    MarkupLayout whole;
    whole.setFont(font);
    whole.setWidth(width);
    whole.append(String(text));
    return describe(whole);
}

TEST_F(MarkupTest, textAppendedInPiecesIsLaidOutAsTheWholeTextAtOnce) {
    // Split at every place: inside tags, between "~" and its character,
    // between the two "<" of an escape, inside "<p->" (on a line wide enough
    // that the half-read tokens, shown as glyphs meanwhile, wrap nothing).
    const char* const tokens[] = {
        "<Cr>red <Jc>centred <b+>x<b->~y~~z a<<b end~",
        "<p+>plain <Cr> ~x <<<p-> after <Jr>right <img:> <col:-1>",
        "<Cg><Cb><Cy><Jl><Jj>justified\nnext\n\n<tabwidth:3>\ta\tb<rgb:1,2,3>c",
        "<Cr<Cg>x<unknown>y<",
    };
    for (const char* text : tokens) {
        const std::string expected = atOnce(&font, 1000, text);
        const auto length = static_cast<std::int32_t>(std::strlen(text));
        for (std::int32_t split = 1; split < length; ++split) {
            // Steps of 1 and 3 cut the remainder again and again, inside tags too; a step of the
            // full length appends it in one go.
            for (const std::int32_t step : {1, 3, length}) {
                ASSERT_EQ(inPieces(&font, 1000, text, split, step), expected) << text << " at " << split << "/" << step;
            }
        }
    }
    // Lines that wrap, split after every space.
    const char* const wrapping[] = {
        "word word word word word word word word word word word word word word word word word",
        "<Jc>centred words that wrap <Cr>over the line <Jr>and right aligned ones too",
        "<Jj>justified line of several words to spread over the width longwordwithoutanyspacesatall x",
    };
    for (const char* text : wrapping) {
        const std::string expected = atOnce(&font, 100, text);
        const auto length = static_cast<std::int32_t>(std::strlen(text));
        for (std::int32_t split = 1; split < length; ++split) {
            // The byte before the split is the last of the first piece. Cutting only after a space
            // never halves a tag here, as none of these tags contains one; on this narrow line a
            // half-read tag shown as glyphs could wrap.
            if (text[split - 1] != ' ') continue;
            ASSERT_EQ(inPieces(&font, 100, text, split, length), expected) << text << " at " << split;
        }
    }
}

/// Counts the glyphs measured.
class CountingFont : public FakeFont {
public:
    // FakeFont measures whole texts through this virtual call too, so those glyphs are counted as
    // well.
    Point charSize(char c) const override {
        ++measured;
        return FakeFont::charSize(c);
    }
    // Mutable because charSize is const.
    mutable std::int64_t measured = 0;
};

TEST_F(MarkupTest, appendingToAnOpenLineMeasuresOnlyWhatIsAppended) {
    CountingFont counting;
    MarkupLayout log;
    log.setFont(&counting);
    log.setWidth(1 << 30);  // one line that never wraps
    constexpr std::int64_t kPieces = 4000;
    for (std::int64_t i = 0; i < kPieces; ++i) log.append(i % 10 == 0 ? "<Cr>x" : "ab", i % 10 == 0 ? 5 : 2);
    ASSERT_EQ(log.lines().size(), 1u);
    // About 7,600 visible glyphs are appended and the limit is 32,000. Measuring the whole line
    // again for each piece would take some 15 million.
    EXPECT_LT(counting.measured, 4 * 2 * kPieces) << "each piece measured about once, not the line again";
}

TEST_F(MarkupTest, aWidthChangedBetweenPiecesLaysTheOpenLineOutAgain) {
    layout.setWidth(30);
    // 12 + 4 + 12 = 28 just fits the width of 30. The next piece would wrap at that width, but at
    // 200 it has to join this line.
    layout.append(String("ab cd"));
    layout.setWidth(200);
    layout.append(String(" ef gh"));
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"ab cd ef gh"}));
}

TEST_F(MarkupTest, aTagLongerThanTheLimitIsText) {
    // The name alone fills the limit, so the brackets take the tag past it. Only the first two
    // glyphs are checked, enough to show that the bracket was drawn as text.
    const std::string name(MarkupLayout::kMaxTagLength, 'x');
    layout.append(String(("<" + name + ">").c_str()));
    const std::string shown = drawn();
    EXPECT_EQ(shown.substr(0, 2), "<x");
}

}  // namespace
