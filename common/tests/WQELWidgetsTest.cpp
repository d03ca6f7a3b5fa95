/*
 * Checks a family of widgets against pictures held in memory, fonts that record what they draw and
 * a receiver that collects posted events. A test builds a widget, sends it mouse input or draws it
 * into a small image, then reads pixels, recorded text, the last sound or the events. Events are
 * looked at after a flush, while widget state can be read at once. Sizes of the pictures are
 * chosen so that a widget's rectangle tells which picture it took. Spinner tests also step a
 * manual clock to follow the roll from one number to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WindowEvent.h"

namespace {

using controltest::FakeFont;
using controltest::ManualTicks;
using widgettest::solidZar;
using widgettest::WidgetTest;

/// The face variant written out from the hash rule: h = h * 32 + c modulo
/// 33554393 over the (ASCII) characters, then modulo 11.
std::uint32_t referenceVariant(const std::string& label) {
    // For "OK" the steps are 79 and then 79 * 32 + 75 = 2603, and 2603 mod 11 is 7. An empty label
    // never enters the loop and gives 0.
    std::uint64_t h = 0;
    for (const char c : label) h = (h * 32 + static_cast<unsigned char>(c)) % 33554393u;
    return static_cast<std::uint32_t>(h % 11);
}

// Supplies button pictures for tests that need them; tests on the plain WidgetTest fixture run
// without any.
class QELButtonTest : public WidgetTest {
protected:
    QELButtonTest() {
        // Each face variant is as wide as 40 + its number, so a button's width names its face.
        for (const char* prefix : {"gui/btn/big/", "gui/btn/med/", "gui/btn/small/"}) {
            // Every size gets the full set of eleven faces, because the label alone picks the
            // number and any of them may be asked for.
            for (int v = 0; v < 11; ++v)
                files.set(prefix + std::to_string(v) + ".zar", solidZar(Point(40 + v, 12), Color(200, 0, 0, 255)));
        }
        // Up and down overlays exist here for the small size alone, so tests that look at overlay
        // pixels use kSmall. At 8 x 8 they cover just the corner of a face: (3, 3) is overlay,
        // (20, 3) is face.
        files.set("gui/btn/small/up.zar", solidZar(Point(8, 8), Color(0, 0, 255, 255)));  // red
        files.set("gui/btn/small/dn.zar", solidZar(Point(8, 8), Color(0, 255, 0, 255)));  // green
    }
};

TEST_F(QELButtonTest, aLabelAlwaysGetsTheSameFaceWhateverTheSize) {
    std::set<std::int32_t> widths;
    for (const char* label : {"OK", "Cancel", "Load Game", "Options", "Exit", "Multiplayer", ""}) {
        const std::uint32_t expected = referenceVariant(label);
        EXPECT_EQ(WQELButton::faceVariant(String(label)), expected) << label;
        for (std::int32_t kind : {WQELButton::kBig, WQELButton::kMedium, WQELButton::kSmall}) {
            WQELButton button(&manager, Point(3, 4), receiver.callback(), String(label), kind);
            // The width is 40 plus the variant, so "OK" with variant 7 must be 47 wide in all
            // three sizes; the bottom edge is 4 + 12.
            EXPECT_EQ(button.rect(), Rect(3, 4, 3 + 40 + static_cast<std::int32_t>(expected), 16)) << label;
            EXPECT_EQ(button.upImage(), button.downImage()) << "the face does not change when pressed";
            EXPECT_STREQ(button.caption()->text().c_str(), label);
            // The text lives in a caption widget of its own, and an empty toolkit label keeps it
            // from being there twice.
            EXPECT_TRUE(button.label().empty()) << "the toolkit's own label stays empty";
            widths.insert(button.width());
        }
    }
    // Size has no influence on the width here, so more than two widths means that at least three
    // variants occurred among the labels.
    EXPECT_GT(widths.size(), 2u) << "labels spread over the variants";
}

TEST_F(QELButtonTest, eachSizeTakesItsLabelClassPlaceAndSound) {
    struct Case {
        std::int32_t kind;
        FakeFont* font;
        Rect labelRect;
        const char* sound;
    };
    const Case cases[] = {
        {WQELButton::kBig, large, Rect(57, 2, 227, 39), "sound/game/BUTN_BigRed.wav"},
        {WQELButton::kMedium, medium, Rect(32, 1, 146, 21), "sound/game/BUTN_SmallRed.wav"},
        {WQELButton::kSmall, medium, Rect(32, 1, 122, 21), "sound/game/BUTN_SmallRed.wav"},
    };
    for (const Case& c : cases) {
        auto* button = new WQELButton(&manager, Point(0, 0), receiver.callback(), String("Go"), c.kind);
        EXPECT_EQ(button->caption()->labelFont(), c.font);
        // The test's faces (40 to 50 wide) are narrower than every label's place: the label ends with the face.
        const Rect labelBox(c.labelRect.left, c.labelRect.top, std::max(button->width(), c.labelRect.left),
                            c.labelRect.bottom);
        // "Go" hashes to 71 * 32 + 111 = 2383, and 2383 mod 11 is 7, so the face is 47 wide. A
        // medium label then runs from 32 to 47. A big one would start at 57, past the face, and
        // max turns it into an empty box at 57 instead of one with its right edge left of its left
        // edge.
        EXPECT_EQ(button->caption()->rect(), labelBox);
        EXPECT_EQ(button->labelColor(), style->color_qelText);
        EXPECT_TRUE(button->isTransparent());
        forgetSounds();
        click(Point(5, 5));
        flush();
        EXPECT_EQ(lastSound(), c.sound);
        // Each button stands at the same place, so the old one has to go before the next is
        // clicked. Its event stays with the receiver, which is why three are counted at the end.
        delete button;
    }
    EXPECT_EQ(receiver.of<ButtonPressEvent>().size(), 3u);
}

TEST_F(QELButtonTest, aDisabledButtonIsGreyDesaturatedAndSilent) {
    auto* button = new WQELButton(&manager, Point(0, 0), receiver.callback(), String("Go"), WQELButton::kSmall);
    // This button has the same label and size, hence the same face and overlay pictures as the
    // first, but stays enabled.
    auto* other = new WQELButton(&manager, Point(0, 20), receiver.callback(), String("Go"), WQELButton::kSmall);
    Image32 target(Point(60, 40));
    DrawContext context(&target, Rect(0, 0, 60, 40));
    button->draw(context);
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color(0, 0, 255, 255)) << "the red up overlay";
    button->setEnabled(false);
    button->draw(context);
    const Color grey = target.getPixel(Point(3, 3));
    // Equal channels alone would also hold for black, so the test asks for a value above zero to
    // show that the overlay was drawn in grey.
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b && grey.r > 0) << int(grey.r) << " " << int(grey.g);
    EXPECT_EQ(target.getPixel(Point(20, 3)).r, target.getPixel(Point(20, 3)).g) << "the face greyed too";
    // The caption is drawn by a call of its own, and the record is emptied first so that the last
    // entry comes from this draw.
    medium->drawn.clear();
    button->caption()->draw(context);
    ASSERT_FALSE(medium->drawn.empty());
    EXPECT_EQ(medium->drawn.back().colour, ColorVector(0.6f, 0.6f, 0.6f));
    // The enabled button beside it shares the overlay picture: no grey may stay on it.
    auto otherContext = context.createOffset(Point(0, 20));
    other->draw(*otherContext);
    // The offset context moves the drawing down by 20, so (3, 23) is the second button's own (3,
    // 3). Greying the shared picture in place would show up here.
    EXPECT_EQ(target.getPixel(Point(3, 23)), Color(0, 0, 255, 255));

    forgetSounds();
    click(Point(5, 5));
    flush();
    EXPECT_EQ(lastSound(), "");
    EXPECT_TRUE(receiver.of<ButtonPressEvent>().empty());

    button->setEnabled(true);
    button->draw(context);
    medium->drawn.clear();
    button->caption()->draw(context);
    EXPECT_EQ(medium->drawn.back().colour, style->color_qelText) << "enabled again, the label colour as built";
}

TEST_F(QELButtonTest, whilePressedTheDownOverlayShows) {
    auto* button = new WQELButton(&manager, Point(0, 0), receiver.callback(), String("Go"), WQELButton::kSmall);
    Image32 target(Point(60, 20));
    DrawContext context(&target, Rect(0, 0, 60, 20));
    // The press is left open on purpose: the down overlay belongs to the held state, and the
    // release brings the up overlay back.
    press(Point(3, 3));
    button->draw(context);
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color(0, 255, 0, 255));
    release(Point(3, 3));
    button->draw(context);
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color(0, 0, 255, 255));
}

// The plain fixture has no button files, so the size is zero and the right and bottom edges fall
// on the corner (7, 8). Drawing must cope with absent face and overlay and leave the target as it
// was.
TEST_F(WidgetTest, withoutItsPicturesAButtonKeepsAnEmptyRectangleAndDrawsNothing) {
    WQELButton button(&manager, Point(7, 8), receiver.callback(), String("Go"), WQELButton::kMedium);
    EXPECT_EQ(button.rect(), Rect(7, 8, 7, 8));
    Image32 target(Point(4, 4));
    DrawContext context(&target, Rect(0, 0, 4, 4));
    button.draw(context);
    EXPECT_EQ(target.getPixel(Point(0, 0)), Color());
}

// ---- Slider and check box ---------------------------------------------------------------

TEST_F(WidgetTest, aSliderStartsAtTheLengthTimesTheFractionTruncated) {
    struct Case {
        float fraction;
        std::int32_t value;
    };
    // The value is 105 times the fraction, cut to a whole number: 52.5 gives 52 and 104.895 gives
    // 104. Fractions outside 0 to 1 are clamped. Converting NaN or infinity straight to an integer
    // is undefined in C++, so these need an answer before the conversion: 0 for NaN and 105 for
    // infinity.
    const Case cases[] = {{0.5f, 52},
                          {1.0f, 105},
                          {0.0f, 0},
                          {0.999f, 104},
                          {2.0f, 105},
                          {-3.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 105}};
    for (const Case& c : cases) {
        WQELSlider slider(&manager, Point(10, 20), c.fraction, receiver.callback());
        EXPECT_EQ(slider.value(), c.value) << c.fraction;
        EXPECT_EQ(slider.rect(), Rect(10, 20, 119, 36));
        EXPECT_EQ(slider.range(), 105);
    }
    // A notice would be posted rather than delivered at once, so the queue is emptied before the
    // check that none came.
    flush();
    EXPECT_TRUE(receiver.events.empty()) << "the start value is set without a notice";
}

TEST_F(WidgetTest, aSliderDrawsItsKnobAtTheValueOrARaisedFrameWithoutIt) {
    WQELSlider plain(&manager, Point(0, 0), 0.5f, receiver.callback());
    Image32 target(Point(120, 16));
    DrawContext context(&target, Rect(0, 0, 120, 16));
    plain.draw(context);
    EXPECT_NE(target.getPixel(Point(52, 0)), Color()) << "raised frame at the value";
    EXPECT_EQ(target.getPixel(Point(52, 12)), Color()) << "ten pixels high";

    files.set("gui/misc/slider.zar", solidZar(Point(5, 16), Color(0, 0, 255, 255)));
    // The first slider was built while the picture was absent. The manager is built anew so that
    // the second slider's lookup starts fresh, and the opener has to be given to it again before
    // that slider is made.
    imageFormatManager().resetForTests();
    imageFormatManager().create();
    imageFormatManager().setFileOpener(files.opener());
    WQELSlider knobbed(&manager, Point(0, 0), 1.0f, receiver.callback());
    knobbed.draw(context);
    // The full value 105 is the knob's left edge. Row 15 lies below the ten-pixel frame that
    // stands in for a missing picture, so colour there must come from the picture.
    EXPECT_EQ(target.getPixel(Point(105, 15)), Color(0, 0, 255, 255));
    forgetSounds();
    press(Point(50, 8));
    // The sound belongs to the press; it is checked before the button is let go.
    EXPECT_EQ(lastSound(), "sound/game/BUTN_Slider.wav");
    release(Point(50, 8));
}

TEST_F(WidgetTest, clickingACheckBoxsLabelTogglesIt) {
    files.set("gui/btn/check_up.zar", solidZar(Point(14, 14), Color(0, 0, 0, 255)));
    files.set("gui/btn/check_dn.zar", solidZar(Point(14, 14), Color(0, 255, 0, 255)));
    auto* box = new WQELCheckBox(&manager, Point(10, 10), receiver.callback(), String("Music"), false);
    const std::int32_t t = 5 * FakeFont::kWidth;
    // The width is the 14 pixel box, the text and 20 more. The caption's rectangle counts from the
    // check box's own corner and starts 10 pixels after the box, which makes it the text width
    // plus 10.
    EXPECT_EQ(box->rect(), Rect(10, 10, 10 + 14 + t + 20, 24));
    EXPECT_EQ(box->caption()->rect(), Rect(24, 0, 14 + t + 20, 14));
    EXPECT_EQ(box->caption()->textFlags(), 2);
    EXPECT_EQ(box->caption()->labelFont(), lite);

    forgetSounds();
    // The x is 39 on the screen and 29 within the widget, 5 pixels into the caption that starts at
    // 24. A caption that kept the click to itself would fail here.
    click(Point(10 + 14 + 15, 15));  // on the label
    flush();
    EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(receiver.of<CheckBoxChangeEvent>().size(), 1u);
    EXPECT_TRUE(receiver.of<CheckBoxChangeEvent>()[0]->checked);
    EXPECT_EQ(lastSound(), "sound/game/BUTN_CheckBox.wav");
    // This click lands at (2, 2) of the widget and toggles it back. The state is read without a
    // flush because it changes at once; just the event waits.
    click(Point(12, 12));  // on the box
    EXPECT_FALSE(box->isChecked());

    box->setText(String("Sound effects"));
    // The new text has twelve letters and one space, which the font measures separately. Changing
    // the text must widen both the caption and the clickable area.
    const std::int32_t t2 = 12 * FakeFont::kWidth + FakeFont::kSpace;
    EXPECT_EQ(box->width(), 14 + t2 + 20);
    EXPECT_EQ(box->caption()->width(), t2 + 10);
    EXPECT_STREQ(box->caption()->text().c_str(), "Sound effects");
    box->hide();
    EXPECT_FALSE(box->contains(Point(1, 1)));
}

// ---- Texts -----------------------------------------------------------------------------------

TEST_F(WidgetTest, theTextClassesTakeTheirFontsAndColours) {
    WQELText text(&manager, Rect(0, 0, 50, 10), String("a"), 0);
    WQELMediumText mediumText(&manager, Rect(0, 0, 50, 10), String("a"), 2);
    WQELLargeText largeText(&manager, Rect(0, 0, 50, 10), String("a"), 0);
    WQELLiteText liteText(&manager, Rect(0, 0, 50, 10), String("a"), 0);
    EXPECT_EQ(text.labelFont(), console);
    EXPECT_EQ(text.color(), style->color_consoleGreen);
    EXPECT_EQ(mediumText.labelFont(), medium);
    EXPECT_EQ(mediumText.textFlags(), 2);
    EXPECT_EQ(largeText.labelFont(), large);
    EXPECT_EQ(liteText.labelFont(), lite);
    // The base class uses console green, whereas the three derived ones replace it; reading
    // through base pointers shows that the colour they set is the one the base reports.
    for (const WQELText* t :
         {static_cast<WQELText*>(&mediumText), static_cast<WQELText*>(&largeText), static_cast<WQELText*>(&liteText)})
        EXPECT_EQ(t->color(), style->color_qelText);
}

TEST_F(WidgetTest, aSelectTextDrawsItsSecondColumnOnlyPastZero) {
    // hiliteTextX keeps its initial value here, and with that the second text is stored but not
    // drawn.
    WQELSelectText entry(&manager, Rect(0, 0, 100, 12), receiver.callback(), String("Name"), 0);
    entry.setHiliteText(String("42"));
    Image32 target(Point(100, 12));
    DrawContext context(&target, Rect(0, 0, 100, 12));
    entry.draw(context);
    ASSERT_EQ(console->drawn.size(), 1u);
    EXPECT_EQ(console->drawn[0].text, "Name");

    console->drawn.clear();
    // Any place past zero switches the second column on, and the text starts exactly there.
    entry.hiliteTextX = 60;
    entry.draw(context);
    ASSERT_EQ(console->drawn.size(), 2u);
    EXPECT_EQ(console->drawn[1].text, "42");
    EXPECT_EQ(console->drawn[1].pen.x, 60);
    EXPECT_EQ(console->drawn[1].colour, style->color_consoleGreen);

    console->drawn.clear();
    // Highlighting recolours both columns together, so a row reads as one selected entry.
    entry.setHighlighted(true);
    entry.draw(context);
    EXPECT_EQ(console->drawn[0].colour, style->color_consoleSelect);
    EXPECT_EQ(console->drawn[1].colour, style->color_consoleSelect);
}

TEST_F(WidgetTest, hiliteValuesAreStoredAndTextsCompareByContent) {
    WQELSelectText entry(&manager, Rect(0, 0, 100, 12), receiver.callback(), String("Name"), 0);
    EXPECT_EQ(entry.normalColor(), style->color_consoleGreen);
    EXPECT_EQ(entry.hiliteColor(), style->color_consoleSelect);
    entry.setHiliteText(String("x"));
    entry.setHiliteColor(ColorVector(1, 0, 0));
    entry.setNormalColor(ColorVector(0, 0, 1));
    EXPECT_EQ(entry.hiliteColor(), ColorVector(1, 0, 0));
    EXPECT_EQ(entry.normalColor(), ColorVector(0, 0, 1));
    // The two texts differ in case alone. A setter that skips equal values must compare exactly,
    // or the old "x" would stay.
    entry.setHiliteText(String("X"));
    EXPECT_STREQ(entry.hiliteText().c_str(), "X") << "case counts, whatever the program's rule for names";
}

TEST_F(WidgetTest, aSelectTextPostsOnPressWithItsSoundAHiliteTextOnReleaseSilently) {
    auto* select = new WQELSelectText(&manager, Rect(0, 0, 100, 12), receiver.callback(), String("One"), 0);
    auto* hilite = new WQELHiliteText(&manager, Rect(0, 20, 100, 32), receiver.callback(), String("Two"), 0);
    EXPECT_TRUE(select->contains(Point(5, 5)));
    forgetSounds();
    // A select text posts on the press itself, so the event is there before the release.
    press(Point(5, 5));
    flush();
    ASSERT_EQ(receiver.of<WindowEvent>().size(), 1u);
    EXPECT_EQ(receiver.of<WindowEvent>()[0]->window, select);
    EXPECT_EQ(lastSound(), "sound/game/BUTN_Text.wav");
    release(Point(5, 5));
    EXPECT_FALSE(select->isHighlighted()) << "highlighting is the owner's";

    receiver.events.clear();
    forgetSounds();
    // A hilite text follows the mouse and highlights itself, unlike the select text above, and
    // loses the highlight again when the mouse leaves.
    move(Point(5, 25));
    EXPECT_TRUE(hilite->isHighlighted());
    press(Point(5, 25));
    flush();
    // The flush before this check rules out an event that is merely still queued after the press;
    // it must come with the release.
    EXPECT_TRUE(receiver.events.empty());
    release(Point(5, 25));
    flush();
    ASSERT_EQ(receiver.of<WindowEvent>().size(), 1u);
    EXPECT_EQ(receiver.of<WindowEvent>()[0]->window, hilite);
    EXPECT_EQ(lastSound(), "");
    move(Point(200, 200));
    EXPECT_FALSE(hilite->isHighlighted());
}

// ---- Edit boxes --------------------------------------------------------------------------------

TEST_F(WidgetTest, editBoxesDrawGreenConsoleTextWithoutAFrame) {
    auto* plain = new WQELEditBox(&manager, Rect(0, 0, 60, 20), String("abc"), receiver.callback());
    auto* number = new WQELIntBox(&manager, Rect(0, 30, 60, 50), 12, receiver.callback());
    plain->setFont(console);
    number->setFont(console);
    Image32 target(Point(60, 20));
    {
        // The lock lives in its own block so that it is released before drawing starts. The light
        // grey fill makes untouched pixels differ from black ones.
        ImageLock lock(target);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) target.setPixel(Point(x, y), Color(200, 200, 200, 255));
    }
    DrawContext context(&target, Rect(0, 0, 60, 20));
    plain->draw(context);
    EXPECT_EQ(target.getPixel(Point(0, 0)), Color(200, 200, 200, 255)) << "no frame, no ground";
    ASSERT_EQ(console->drawn.size(), 1u);
    EXPECT_EQ(console->drawn[0].text, "abc");
    EXPECT_EQ(console->drawn[0].pen, Point(0, 5));
    EXPECT_EQ(console->drawn[0].colour, style->color_consoleGreen);
    EXPECT_TRUE(plain->isTransparent());

    // Drawing counts from the context's origin, not from the widget's place in its parent, so this
    // box paints at the top although it stands at y = 30. Half-transparent black over 200 gives
    // 100, with 1 allowed for rounding.
    number->draw(context);
    EXPECT_NEAR(target.getPixel(Point(0, 0)).r, 100, 1) << "half-transparent black ground";
    EXPECT_EQ(console->drawn.back().text, "12");
}

TEST_F(WidgetTest, anEditBoxShowsItsSelectionAndCaretInGreen) {
    auto* box = new WQELEditBox(&manager, Rect(0, 0, 60, 20), String("abc"), receiver.callback());
    box->setFont(console);
    box->startEditing();  // selects all, caret shown, insert mode
    Image32 target(Point(60, 20));
    DrawContext context(&target, Rect(0, 0, 60, 20));
    box->draw(context);
    // Editing starts with all three characters selected, so a pixel inside the first one shows the
    // selection's colour, a quarter of the console green.
    const Color selection = target.getPixel(Point(1, 1));
    const Color dark = Style::toColor(ColorVector(
        style->color_consoleGreen.r * 0.25f, style->color_consoleGreen.g * 0.25f, style->color_consoleGreen.b * 0.25f));
    EXPECT_EQ(selection, dark) << "the selection over the three characters";
    EXPECT_EQ(target.getPixel(Point(3 * FakeFont::kWidth + 8, 1)), Color()) << "nothing past it";
    // The caret is tested when its flag says it is showing. It is looked for one pixel left of the
    // character boundary, in full green in insert mode and at half strength otherwise.
    if ((box->flags() & WEditBox::kCaretShown) != 0) {
        const std::int32_t caret = box->caretPos() * FakeFont::kWidth;
        const bool insert = (box->flags() & WEditBox::kInsertMode) != 0;
        EXPECT_EQ(target.getPixel(Point(caret - 1, 10)), insert ? Color(0, 255, 0, 255) : Color(0, 127, 0, 255));
    }
    box->stopEditing();
}

// ---- Spinner -----------------------------------------------------------------------------------

class QELSpinnerTest : public WidgetTest {
protected:
    // The strip holds 14 cells of 7 pixels: cells 0 to 9 are the digits, 10 to 12 the roll glyphs
    // and 13 the minus sign.
    QELSpinnerTest() { files.set("gui/font/spin.zar", solidZar(Point(14 * 7, 9), Color(255, 255, 255, 255))); }

    ManualTicks ticks;
};

TEST_F(QELSpinnerTest, rollingShowsRollFramesForAMomentThenTheNumber) {
    struct Case {
        const char* name;
        std::int32_t from;
        std::int32_t to;
        const char* rolling;
        const char* settled;
    };
    // Each place is compared by itself: '<' marks a digit that grows and '>' one that shrinks.
    // From 19 to 20 the tens go 1 to 2 and the units 9 to 0, hence "<>". From 99 to 100 the two
    // cells both go 9 to 0, and the third digit first appears when the roll ends.
    const Case cases[] = {
        {"upOverATen", 19, 20, "<>", "20"}, {"downOverATen", 20, 19, "><", "19"}, {"unchanged", 5, 5, "05", "05"},
        {"unitsOnly", 12, 13, "1<", "13"},  {"wider", 99, 100, ">>", "100"},
    };
    for (const Case& c : cases) {
        WQELSpinner spinner(&manager, Point(0, 0), 2, String("gui/font/spin"));
        spinner.setValue(c.from);
        ticks.runTo(0);
        spinner.rollTo(c.to);
        EXPECT_EQ(spinner.shownText(), c.rolling) << c.name;
        // The value is the new number from the start of the roll; what lags behind is the shown
        // text.
        EXPECT_EQ(spinner.value(), c.to) << c.name;
        ticks.runTo(149);
        EXPECT_EQ(spinner.shownText(), c.rolling) << c.name;
        ticks.runTo(151);  // the engine's timers fire once past their due time
        flush();
        EXPECT_EQ(spinner.shownText(), c.settled) << c.name;
        ticks.runTo(1000);
    }
}

TEST_F(QELSpinnerTest, valuesArePaddedAndDashesGiveWayToTheSameNumber) {
    WQELSpinner spinner(&manager, Point(4, 5), 3, String("gui/font/spin"));
    // A cell takes the glyph width 7 plus 2 of spacing, so three cells are 27 wide. The height is
    // the font's 9.
    EXPECT_EQ(spinner.rect(), Rect(4, 5, 4 + 3 * (7 + 2), 14));
    EXPECT_EQ(spinner.shownText(), "000");
    spinner.setValue(7);
    EXPECT_EQ(spinner.shownText(), "007");
    // The minus sign takes one of the three places, so the zeros go between it and the digit. A
    // number with more digits than places is not cut, as 1234 shows.
    spinner.setValue(-5);
    EXPECT_EQ(spinner.shownText(), "-05");
    spinner.setValue(1234);
    EXPECT_EQ(spinner.shownText(), "1234");
    spinner.showDashes();
    EXPECT_EQ(spinner.shownText(), "---");
    EXPECT_EQ(spinner.value(), 1234);
    // Dashes leave the value alone, so the number set here equals the stored one. Returning early
    // for an unchanged value would leave the dashes standing.
    spinner.setValue(1234);
    EXPECT_EQ(spinner.shownText(), "1234") << "the same number shows again after the dashes";
    spinner.showDashes();
    // With no digit to change there is nothing to roll, and the number is back without the clock
    // moving.
    spinner.rollTo(1234);
    EXPECT_EQ(spinner.shownText(), "1234");
}

/// Records where each glyph cell is drawn.
class CellContext : public DrawContext {
public:
    explicit CellContext(Image* target) : DrawContext(target, Rect(0, 0, target->width(), target->height())) {}
    // Nothing is painted: the call is turned into the target x and the index of the 7 pixel glyph
    // cell, with -1 for a draw without a source rectangle.
    void drawImage(Image*, Point at, const Rect* sourceRect, const Rect*) override {
        cells.push_back({at.x, sourceRect != nullptr ? sourceRect->left / 7 : -1});
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
};

TEST_F(QELSpinnerTest, digitsAreDrawnFromTheRightOneCellApart) {
    WQELSpinner spinner(&manager, Point(0, 0), 3, String("gui/font/spin"));
    Image32 target(Point(40, 9));
    CellContext context(&target);
    spinner.setValue(-4);
    spinner.draw(context);
    // x = w - cw - k (cw + 2) for the k-th character from the right; w = 27, cw = 7.
    using Cells = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // The places are 27 - 7 = 20, then 11 and 2, each 9 further left. Read from the right, "-04"
    // gives cells 4, 0 and 13.
    EXPECT_EQ(context.cells, (Cells{{20, 4}, {11, 0}, {2, 13}}));
    context.cells.clear();
    spinner.rollTo(5);  // "-04" to "005": '-' rises to '0', '4' to '5'
    spinner.draw(context);
    ASSERT_EQ(context.cells.size(), 3u);
    // The middle digit is 0 before and after, so it keeps its plain glyph while its neighbours
    // show roll glyphs.
    EXPECT_EQ(context.cells[1], std::make_pair(11, 0));
    EXPECT_GE(context.cells[0].second, 10);
    EXPECT_LE(context.cells[0].second, 12);
    EXPECT_NE(context.cells[0].second, context.cells[2].second) << "successive roll glyphs cycle";
}

}  // namespace
