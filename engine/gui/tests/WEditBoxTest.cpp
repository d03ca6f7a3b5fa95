#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "platform/window/Window.h"

namespace {

using controltest::FakeFont;

constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 10, kEscape = 11, kInsert = 13, kDelete = 14;
constexpr std::uint8_t kLeft = 24, kRight = 25, kHome = 30, kEnd = 31, kKeypadEnter = 155;
constexpr std::uint16_t kShift = 0x0001, kControl = 0x0008;

class EditBoxTest : public controltest::ControlTest {
protected:
    EditBoxTest() {
        setenv("QEL_BACKEND", "headless", 1);
        platform::resetWindowBackendForTests();
        platform::headlessClipboardUtf8().clear();
    }
    ~EditBoxTest() override { platform::resetWindowBackendForTests(); }

    /// A 100 x 20 box at (10, 10) drawn in the 6-pixel test font.
    template <typename Box = WEditBox, typename Value>
    Box* make(Value value) {
        auto* box = new Box(&manager, Rect(10, 10, 110, 30), value, receiver.callback());
        box->setFont(&font);
        return box;
    }
    WEditBox* make(const char* text) { return make<WEditBox>(String(text)); }

    void key(std::uint8_t code, std::uint8_t character = 0, std::uint16_t modifiers = 0) {
        KeyPressEvent event(0, character, code, modifiers);
        manager.evtKeyPress(&event);
    }
    void type(const std::string& text) {
        for (const char c : text)
            key(static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c), static_cast<std::uint8_t>(c));
    }
    std::vector<const TextChangedEvent*> changes() {
        flush();
        return receiver.of<TextChangedEvent>();
    }
    /// Where the box's one drawn text starts; -1 when it draws none or more.
    std::int32_t textPenX(WEditBox& box) {
        Image32 target(Point(box.width(), box.height()));
        DrawContext context(&target, Rect(0, 0, box.width(), box.height()));
        font.drawn.clear();
        box.draw(context);
        return font.drawn.size() == 1 ? font.drawn[0].pen.x : -1;
    }
    static std::string textOf(const WEditBox* box) {
        return std::string(box->getText().c_str(), box->getText().length());
    }

    FakeFont font;
};

TEST_F(EditBoxTest, theFirstClickSelectsAllAndTypingReplacesIt) {
    WEditBox* box = make("hello");
    EXPECT_FALSE(box->isEditing());
    click(Point(40, 20));
    ASSERT_TRUE(box->isEditing());
    EXPECT_EQ(manager.captureWindow(), box);
    EXPECT_EQ(box->anchorPos(), 0);
    EXPECT_EQ(box->caretPos(), 5);
    type("x");
    EXPECT_EQ(textOf(box), "x");
    EXPECT_EQ(box->caretPos(), 1);
    EXPECT_TRUE(changes().empty()) << "typing commits nothing";
}

TEST_F(EditBoxTest, theSelectedLettersAreDrawnInTheSelectionsTextColourOverItsFill) {
    WIntBox* box = make<WIntBox>(75);
    click(Point(40, 20));
    ASSERT_EQ(box->caretPos(), 2) << "the first click selects the number";
    Image32 target(Point(box->width(), box->height()));
    DrawContext context(&target, Rect(0, 0, box->width(), box->height()));
    font.drawn.clear();
    box->draw(context);
    const Style& look = controls::styleOf(*box);
    EXPECT_EQ(target.getPixel(Point(3, 10)), Style::toColor(look.color_selectionFill)) << "the fill under the digits";
    ASSERT_FALSE(font.drawn.empty());
    EXPECT_EQ(font.drawn.back().text, "75");
    EXPECT_EQ(font.drawn.back().colour, look.color_selectionText) << "the digits drawn last, over the fill";
}

TEST_F(EditBoxTest, enterTabAndAClickOutsideCommitWithTheirKeys) {
    struct Case {
        const char* what;
        std::uint8_t key;
        std::int32_t commitKey;
    };
    const Case cases[] = {{"Enter", kEnter, 1}, {"keypad Enter", kKeypadEnter, 1}, {"Tab", kTab, 2}, {"click", 0, 0}};
    for (const Case& c : cases) {
        receiver.events.clear();
        WEditBox* box = make("old");
        click(Point(40, 20));
        type("new");
        if (c.key != 0) {
            key(c.key);
        } else {
            click(Point(200, 200));
        }
        EXPECT_FALSE(box->isEditing()) << c.what;
        EXPECT_EQ(manager.captureWindow(), nullptr) << c.what;
        const auto posted = changes();
        ASSERT_EQ(posted.size(), 1u) << c.what;
        EXPECT_STREQ(posted[0]->text.c_str(), "new") << c.what;
        EXPECT_EQ(posted[0]->commitKey, c.commitKey) << c.what;
        EXPECT_EQ(posted[0]->window, box);
        EXPECT_STREQ(box->savedText().c_str(), "new");
        delete box;
    }
}

TEST_F(EditBoxTest, theClickThatEndsTypingReachesTheButtonOrBoxUnderIt) {
    WEditBox* box = make("old");
    controltest::Receiver pressed;
    auto* ok = new WButton(&manager, Rect(150, 10, 200, 30), pressed.callback(), String("OK"));
    auto* other = new WEditBox(&manager, Rect(10, 50, 110, 70), String("second"), EventCallback());
    other->setFont(&font);

    click(Point(40, 20));
    type("new");
    click(Point(170, 20));
    flush();
    EXPECT_FALSE(box->isEditing());
    EXPECT_STREQ(box->savedText().c_str(), "new");
    EXPECT_EQ(pressed.of<ButtonPressEvent>().size(), 1u) << "one click presses OK";

    click(Point(40, 20));
    type("again");
    click(Point(40, 60));
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(other->isEditing()) << "one click starts editing the other box";
    EXPECT_EQ(manager.captureWindow(), other);
    delete ok;
}

TEST_F(EditBoxTest, escapeAndARightClickOutsideRestoreTheTextEditingStartedWith) {
    WEditBox* box = make("keep");
    click(Point(40, 20));
    type("gone");
    key(kEscape);
    EXPECT_EQ(textOf(box), "keep");
    EXPECT_FALSE(box->isEditing());
    click(Point(40, 20));
    type("gone");
    click(Point(200, 200), 2);
    EXPECT_EQ(textOf(box), "keep");
    click(Point(40, 20));
    box->setText(String("from outside"));
    type("typed");
    key(kEscape);
    EXPECT_EQ(textOf(box), "from outside") << "a text set while editing is the new restore point";
    EXPECT_TRUE(changes().empty());
}

TEST_F(EditBoxTest, numberBoxesFilterParseAndRewrite) {
    auto* integer = make<WIntBox>(12);
    EXPECT_EQ(textOf(integer), "12");
    EXPECT_EQ(integer->maxLength(), 50);
    struct Case {
        const char* typed;
        const char* shown;
        std::int32_t value;
    };
    const Case cases[] = {{"007", "7", 7},
                          {"+-7", "0", 0},
                          {"a1b2", "12", 12},
                          {"-45", "-45", -45},
                          {"99999999999", "2147483647", 2147483647}};
    for (const Case& c : cases) {
        receiver.events.clear();
        click(Point(40, 20));
        type(c.typed);
        key(kEnter);
        EXPECT_EQ(textOf(integer), c.shown) << c.typed;
        EXPECT_EQ(integer->getValue(), c.value) << c.typed;
        const auto posted = changes();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0]->intValue, c.value);
        EXPECT_TRUE(posted[0]->text.empty());
    }
    delete integer;

    auto* real = make<WFloatBox>(1.0f / 3.0f);
    EXPECT_EQ(textOf(real), "0.33333");
    click(Point(40, 20));
    type("x2.5e1y");
    key(kEnter);
    EXPECT_FLOAT_EQ(real->getValue(), 25.0f);
    EXPECT_EQ(textOf(real), "25");
    click(Point(40, 20));
    type("1e99");
    key(kEnter);
    EXPECT_EQ(real->getValue(), FLT_MAX) << "beyond a float stops at the largest";
    EXPECT_FLOAT_EQ(changes().back()->floatValue, FLT_MAX);
}

TEST_F(EditBoxTest, aFullTextTakesNoMoreCharacters) {
    WEditBox* box = make("abc");
    box->setMaxLength(3);
    click(Point(40, 20));
    key(kEnd);
    type("d");
    EXPECT_EQ(textOf(box), "abc") << "insert mode";
    key(kInsert);
    EXPECT_EQ(box->flags() & WEditBox::kInsertMode, 0);
    type("d");
    EXPECT_EQ(textOf(box), "abc") << "overwrite mode at the end";
    key(kHome);
    type("xy");
    EXPECT_EQ(textOf(box), "xyc") << "overwrite replaces";
    box->setMaxLength(0);
    EXPECT_EQ(box->maxLength(), 1);
    EXPECT_EQ(textOf(box), "x");
    EXPECT_STREQ(box->savedText().c_str(), "a");
}

TEST_F(EditBoxTest, charactersOutsidePrintableAsciiCannotBeTyped) {
    WEditBox* box = make("");
    click(Point(40, 20));
    for (const int c : {0xE9, 0x80, 0xFF, 127, 7, 31}) key(0, static_cast<std::uint8_t>(c));
    EXPECT_EQ(textOf(box), "");
    key(0, ' ');
    key(0, '~');
    EXPECT_EQ(textOf(box), " ~");
}

TEST_F(EditBoxTest, theCharacterAtThePointerCountsTheMarginTheTextIsDrawnAfter) {
    WEditBox* box = make("hello");
    EXPECT_NE(box->flags() & WEditBox::kInsertMode, 0) << "a new box inserts";
    struct Case {
        std::int32_t x;
        std::int32_t index;
    };
    // The glyphs are drawn 6 pixels wide from x = 2.
    for (const Case& c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{13, 1}, Case{14, 2}, Case{31, 4}, Case{32, 5}}) {
        EXPECT_EQ(box->charIndexAt(c.x), c.index) << c.x;
    }
}

TEST_F(EditBoxTest, wordMovementAndDoubleClickSelection) {
    WEditBox* box = make("hello big world");
    click(Point(40, 20));
    key(kHome);
    for (int i = 0; i < 8; ++i) key(kRight);  // inside "big"
    key(kLeft, 0, kControl);
    EXPECT_EQ(box->caretPos(), 6) << "the first letter of the word";
    key(kRight, 0, kControl);
    EXPECT_EQ(box->caretPos(), 10) << "past the spaces after it";
    key(kRight, 0, kShift);
    EXPECT_EQ(box->anchorPos(), 10) << "Shift extends the selection";
    EXPECT_EQ(box->caretPos(), 11);
    // A double click on "big" (pixels 36..53 from the text's start).
    MouseDoubleEvent twice(10 + 40, 20, 1, 0, 0);
    manager.evtMouseDouble(&twice);
    EXPECT_EQ(box->anchorPos(), 6);
    EXPECT_EQ(box->caretPos(), 10);
}

TEST_F(EditBoxTest, deletingMovesTheCaretAndLeavesNoSelectionBehind) {
    WEditBox* box = make("abcd");
    click(Point(40, 20));
    key(kEnd);
    key(kBackspace);
    key(kBackspace);
    EXPECT_EQ(textOf(box), "ab");
    EXPECT_EQ(box->caretPos(), 2);
    EXPECT_EQ(box->anchorPos(), 2);
    key(kHome);
    key(kDelete);
    EXPECT_EQ(textOf(box), "b");
    key(kBackspace);
    EXPECT_EQ(textOf(box), "b") << "nothing before the caret";
    key(kEnd, 0, kShift);
    key(kBackspace);
    EXPECT_EQ(textOf(box), "") << "a selection goes at once";
}

TEST_F(EditBoxTest, copyCutAndPasteGoThroughTheClipboard) {
    WEditBox* box = make("caf\xE9 au lait");
    click(Point(40, 20));
    key('C', 0, kControl);
    EXPECT_EQ(platform::headlessClipboardUtf8(), "caf\xC3\xA9 au lait") << "copied as UTF-8";
    key(kDelete, 0, kShift);  // cut
    EXPECT_EQ(textOf(box), "");
    platform::headlessClipboardUtf8() = "a\tb\nc\xE2\x86\x92\xC3\xA9";
    key('V', 0, kControl);
    EXPECT_EQ(textOf(box), "abc\xE9") << "control characters and what Latin-1 cannot hold are dropped";
    EXPECT_EQ(box->caretPos(), 4);
    platform::headlessClipboardUtf8().clear();
    key(kInsert, 0, kShift);
    EXPECT_EQ(textOf(box), "abc\xE9") << "an empty clipboard changes nothing";
}

TEST_F(EditBoxTest, aPasteIsCutToTheRoomLeft) {
    WEditBox* box = make("abcdef");
    box->setMaxLength(8);
    click(Point(40, 20));
    key(kHome);
    platform::headlessClipboardUtf8() = "XYZ";
    key('V', 0, kControl);
    EXPECT_EQ(textOf(box), "XYabcdef") << "the text after the caret stays";
    EXPECT_EQ(box->caretPos(), 2);
    key('V', 0, kControl);
    EXPECT_EQ(textOf(box), "XYabcdef");

    auto* integer = make<WIntBox>(5);
    click(Point(200, 200));  // commits the first box
    click(Point(40, 20));
    platform::headlessClipboardUtf8() = "12ab";
    key('V', 0, kControl);
    EXPECT_EQ(integer->getValue(), 12) << "a paste ignores the filter and commits";
}

TEST_F(EditBoxTest, aNumberBoxLimitHoldsEveryValueItShows) {
    // ".3" is shown as "0.3" and "123456" as "1.2346e+005": under a shorter
    // limit the rewritten value would pass it, and a paste would cut it.
    struct Case {
        const char* what;
        const char* entered;
        bool pasted;
        const char* shown;
        float value;
    };
    const Case cases[] = {{"typed", ".3", false, "0.3", 0.3f},
                          {"pasted", ".3", true, "0.3", 0.3f},
                          {"typed", "123456", false, "1.2346e+005", 123456.0f},
                          {"typed", "-1e-38", false, "-1e-038", -1e-38f},
                          {"pasted", "-1.17549e-38", true, "-1.1755e-038", -1.17549e-38f}};
    for (const Case& c : cases) {
        auto* real = make<WFloatBox>(0.5f);
        real->setMaxLength(2);
        EXPECT_EQ(real->maxLength(), 12) << "the longest text %1.5g gives a float";
        click(Point(40, 20));
        if (c.pasted) {
            platform::headlessClipboardUtf8() = c.entered;
            key('V', 0, kControl);
        } else {
            type(c.entered);
            key(kEnter);
        }
        EXPECT_EQ(textOf(real), c.shown) << c.what << " " << c.entered;
        EXPECT_FLOAT_EQ(real->getValue(), c.value) << c.what << " " << c.entered;
        EXPECT_LE(static_cast<std::int32_t>(real->getText().length()), real->maxLength());
        click(Point(200, 200));
        delete real;
    }
    // A value set by the program is shown whole too, and a paste that finds
    // no room left does not cut it.
    auto* integer = make<WIntBox>(5);
    integer->setMaxLength(2);
    EXPECT_EQ(integer->maxLength(), 11) << "the longest text %d gives";
    integer->setValue(INT32_MIN);
    click(Point(40, 20));
    key(kEnd);
    platform::headlessClipboardUtf8() = "7";
    key('V', 0, kControl);
    EXPECT_EQ(textOf(integer), "-2147483648");
    EXPECT_EQ(integer->getValue(), INT32_MIN);
    delete integer;
}

TEST_F(EditBoxTest, keysReachOnlyABoxThatIsEditing) {
    WEditBox* box = make("abc");
    box->focus();
    EXPECT_FALSE(box->onKeyPress(0, 'x', 0));
    EXPECT_EQ(textOf(box), "abc");
    box->startEditing();
    EXPECT_TRUE(box->onKeyPress(0, 'x', 0));
    EXPECT_EQ(textOf(box), "x");
    box->stopEditing();
    EXPECT_EQ(box->caretPos(), 0);
    EXPECT_EQ(box->flags() & WEditBox::kCaretShown, 0);
}

TEST_F(EditBoxTest, aLongTextScrollsToKeepTheCaretInView) {
    WEditBox* box = make("");
    click(Point(40, 20));
    type("abcdefghijklmnopqrstuvwxyz");  // 156 pixels in a 100-pixel box
    EXPECT_LT(box->scrollOffset(), 0);
    const std::int32_t caretX = 26 * FakeFont::kWidth + box->scrollOffset();
    EXPECT_GE(caretX, 0);
    EXPECT_LE(caretX, 100 - 6);
    key(kHome);
    EXPECT_EQ(box->scrollOffset(), 0);
    EXPECT_EQ(textPenX(*box), WEditBox::kMargin);
}

TEST_F(EditBoxTest, aBoxMadeBeforeItsLayoutDrawsItsValueFromTheMarginOnceSized) {
    // Frames build their boxes with no size and place them when laid out.
    auto* integer = new WIntBox(&manager, Rect(), 1, receiver.callback());
    integer->setFont(&font);
    integer->setRect(Rect(10, 10, 30, 30));
    EXPECT_EQ(textPenX(*integer), WEditBox::kMargin);

    // A text longer than a narrowed box still keeps its caret in view.
    WEditBox* box = make("abcdefghijklmnopqrstuvwxyz");
    click(Point(40, 20));
    key(kEnd);
    box->setRect(Rect(10, 10, 60, 30));
    const std::int32_t caretX = 26 * FakeFont::kWidth + box->scrollOffset();
    EXPECT_GE(caretX, 0);
    EXPECT_LE(caretX, 50 - 6);
}

TEST_F(EditBoxTest, aMaskedBoxDrawsAStarPerCharacterAndPlacesTheCaretAfterTheLast) {
    WEditBox* box = make("");
    box->setMasked(true);
    click(Point(40, 20));
    type("ab cd");  // a space is narrower than a star: the caret must go by the stars
    const Color ink = Style::toColor(controls::styleOf(*box).color_windowText);
    const Color fill = Style::toColor(controls::styleOf(*box).color_selectionFill);
    // The caret is drawn a pixel right of the width before it: 5 stars, not "ab cd"'s 26 pixels.
    const std::int32_t caretX = 5 * FakeFont::kWidth + 1;
    {
        Image32 target(Point(box->width(), box->height()));
        DrawContext context(&target, Rect(0, 0, box->width(), box->height()));
        font.drawn.clear();
        box->draw(context);
        ASSERT_EQ(font.drawn.size(), 1u);
        EXPECT_EQ(font.drawn[0].text, "*****") << "no typed letter is drawn";
        ASSERT_NE(box->flags() & WEditBox::kCaretShown, 0);
        EXPECT_EQ(target.getPixel(Point(caretX, 10)), ink) << "the caret stands after the fifth star";
        EXPECT_NE(target.getPixel(Point(26 + 1, 10)), ink) << "not after the letters' width";
    }
    EXPECT_EQ(box->charIndexAt(WEditBox::kMargin + 3 * FakeFont::kWidth), 3) << "a click finds the star under it";

    // Selected, the fill covers the stars; a word jump gives no word end away.
    key(kHome);
    key(kRight, 0, kControl | kShift);
    EXPECT_EQ(box->caretPos(), 5);
    Image32 target(Point(box->width(), box->height()));
    DrawContext context(&target, Rect(0, 0, box->width(), box->height()));
    box->draw(context);
    EXPECT_EQ(target.getPixel(Point(caretX - 1, 10)), fill) << "the fill reaches the fifth star";
}

TEST_F(EditBoxTest, aMaskedBoxKeepsAndPostsTheTypedTextButNeverCopiesIt) {
    WEditBox* box = make("");
    box->setMasked(true);
    click(Point(40, 20));
    type("ab cd");
    platform::headlessClipboardUtf8() = "before";
    key(kHome, 0, kShift);
    ASSERT_EQ(box->anchorPos(), 5);
    key('C', 0, kControl);
    key('X', 0, kControl);
    key(kDelete, 0, kShift);
    EXPECT_EQ(platform::headlessClipboardUtf8(), "before");
    EXPECT_EQ(textOf(box), "ab cd") << "a cut does not take it either";
    key(kEnter);
    const auto posted = changes();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_STREQ(posted[0]->text.c_str(), "ab cd");
}

}  // namespace
