/*
 * Checks the message box, the error box, the input box and the disc prompt, with their answers,
 * layout and logged warnings. The fixture serves the pictures from memory and fills in the button
 * captions before a test builds a box. A modal call returns only once it is answered, so a test
 * first hands its checks and key presses to then and makes the call afterwards. The code handed
 * over runs while the box is open and mostly finds it through the manager's topModal.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/Language.h"
#include "common/WCDScreen.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image32.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

using dialogtest::DialogTest;
using widgettest::solidZar;

constexpr std::uint8_t kEnter = 10;
constexpr std::uint8_t kEscape = 11;

/// A 640 x 480 screen with the box picture (402 x 174) and the small button faces (80 x 20).
class QELBoxTest : public DialogTest {
protected:
    // The managers are global, so they are reset before they are created and again in the
    // destructor. Pictures are opened through files, which is why a test can add one simply by
    // setting its path.
    QELBoxTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        files.set("gui/back/error.zar", solidZar(Point(402, 174), Color(40, 40, 40, 255)));
        for (int v = 0; v < 11; ++v)
            files.set("gui/btn/small/" + std::to_string(v) + ".zar", solidZar(Point(80, 20), Color(0, 0, 90, 255)));
        Language::resetForTests();
        // Captions are looked up by these keys. The tilde in "~Retry" marks the letter after it as
        // the hot key and is not shown.
        for (const auto& [key, text] :
             std::initializer_list<std::pair<const char*, const char*>>{{"genericGui_yes", "Yes"},
                                                                        {"genericGui_no", "No"},
                                                                        {"genericGui_ok", "OK"},
                                                                        {"genericGui_cancel", "Cancel"},
                                                                        {"genericGui_retry", "~Retry"},
                                                                        {"genericGui_abort", "Abort"},
                                                                        {"genericGui_ignore", "Ignore"}}) {
            Language::interfaceTexts.insert(String(key), String(text));
        }
    }
    ~QELBoxTest() override {
        Language::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    /// The message box running modally now.
    WQELMessageBox* runningBox() const { return dynamic_cast<WQELMessageBox*>(manager.topModal()); }
    /// The text of a box's message, as laid out.
    static std::string messageOf(WQELMessageBox* box) {
        // The message is the first WTextList among the children. A box without one gives an empty
        // string, which then fails the comparison in the calling test.
        for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
            if (auto* list = dynamic_cast<WTextList*>(child)) {
                std::string text;
                for (const MarkupLine& line : list->markup().lines()) text += line.text.c_str();
                return text;
            }
        }
        return {};
    }

    testsupport::MemoryFiles files;
};

// One way to answer a box. The flags are a sum of bits, one for each button, and the answer is the
// bit of the pressed button: 20 is 4 + 16, so its left button answers 4 and its right one 16. A
// key answers 0.
struct AnswerCase {
    const char* name;
    std::int32_t flags;
    int button;  ///< the button pressed, or -1 for the key
    std::uint8_t key;
    std::int32_t answer;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class QELBoxAnswerTest : public QELBoxTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(QELBoxAnswerTest, answersTheFlagOfThePressedButtonAndZeroForKeys) {
    const AnswerCase& c = GetParam();
    // The game window beneath takes every key (Enter switches turns there).
    auto* screen = new dialogtest::KeyEater(&manager, Rect(0, 0, 640, 480));
    screen->focus();
    // This must be queued before the box opens, because qelMessageBox does not return until the
    // box is answered.
    then([&] {
        WQELMessageBox* box = runningBox();
        ASSERT_NE(box, nullptr);
        if (c.button >= 0) {
            // (40, 10) is the middle of an 80 x 20 button face. With at, a missing button throws
            // instead of reading past the end.
            click(box->buttons().at(static_cast<std::size_t>(c.button)), Point(40, 10));
        } else {
            key(c.key);
        }
    });
    EXPECT_EQ(qelMessageBox(&manager, String("Sure?"), c.flags), c.answer);
    EXPECT_EQ(screen->keys, 0) << "the box's keys never reach the screen under it";
}

// With flags 0 the box has no buttons, yet both keys still close it. The names become part of the
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, QELBoxAnswerTest,
    testing::Values(AnswerCase{"yesNoLeft", 3, 0, 0, 1}, AnswerCase{"yesNoRight", 3, 1, 0, 2},
                    AnswerCase{"yesNoEscape", 3, -1, kEscape, 0}, AnswerCase{"okCancelLeft", 20, 0, 0, 4},
                    AnswerCase{"okCancelRight", 20, 1, 0, 16}, AnswerCase{"okCancelEnter", 20, -1, kEnter, 0},
                    AnswerCase{"noButtonsEnter", 0, -1, kEnter, 0}, AnswerCase{"noButtonsEscape", 0, -1, kEscape, 0},
                    AnswerCase{"keypadEnter", 4, -1, 155, 0}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(QELBoxTest, buttonsFollowTheFlagOrderEvenlySpacedAndTildesGo) {
    // createQELMessageBox only builds the box and does not run it, so the test can inspect it and
    // must deliver the events itself. The flags are given in another order than the buttons appear
    // in.
    WQELMessageBox* box =
        createQELMessageBox(&manager, String("Again?"), qelbox::kAbort | qelbox::kRetry | qelbox::kIgnore);
    // The box is centred on the 640 x 480 screen: half of 402 is 201 and half of 174 is 87.
    EXPECT_EQ(box->rect(), Rect(320 - 201, 240 - 87, 320 + 201, 240 + 87));
    ASSERT_EQ(box->buttons().size(), 3u);
    const char* labels[] = {"Retry", "Ignore", "Abort"};
    // The buttons are 124 apart, which leaves 44 between neighbours: 29 + 80 + 44 = 153.
    const std::int32_t lefts[] = {29, 153, 277};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(box->buttons()[i]->topLeft(), Point(lefts[i], 174 - 32)) << i;
        EXPECT_STREQ(box->buttons()[i]->caption()->text().c_str(), labels[i]);
        EXPECT_EQ(box->buttons()[i]->sizeKind(), WQELButton::kSmall);
    }
    // The hot key comes from the letter after the tilde; a caption without a tilde has 0.
    EXPECT_EQ(box->hotKeys()[0], 'R');
    EXPECT_EQ(box->hotKeys()[1], 0);
    EXPECT_EQ(messageOf(box), "<Jc>Again?");
    EXPECT_TRUE(box->onKeyPress(65, 'a', 0)) << "keys stop at the box";
    click(box->buttons()[2], Point(40, 10));
    // No modal loop is running, so the queued events are delivered here until none is left; the
    // result and the parent are checked after that.
    while (eventManager()._flushEvents()) {
    }
    // The box's own result is 3 for the button at index 2. The flag is what qelMessageBox answers,
    // such as 4 for index 0 with flags 20.
    EXPECT_EQ(box->result(), 3);
    EXPECT_EQ(box->parent(), nullptr) << "closed by its button";
}

TEST_F(QELBoxTest, theErrorBoxLogsTheMessageAndShowsItAsWritten) {
    testsupport::WarningCapture warnings;
    std::string shown;
    then([&] {
        WQELMessageBox* box = runningBox();
        ASSERT_NE(box, nullptr);
        shown = messageOf(box);
        ASSERT_EQ(box->buttons().size(), 1u);
        EXPECT_STREQ(box->buttons()[0]->caption()->text().c_str(), "OK");
        // The error box opens on the manager, although it was called with the small window.
        EXPECT_EQ(box->parent(), &manager);
        key(kEnter);
    });
    auto* window = new WWindow(&manager, Rect(100, 100, 300, 200));
    qelErrorBox(window, String("no such <Cr>key"));
    // The log gets the message as it was passed in; the doubled "<" appears only in the markup
    // that is shown.
    EXPECT_TRUE(warnings.contains("common/wmisc_gui(889): warning: no such <Cr>key")) << warnings.count();
    EXPECT_EQ(shown, "<Jc>no such <<Cr>key") << "shown as written, not as markup";
}

TEST_F(QELBoxTest, theErrorBoxLogsTheTextOfAnErrorKeyAndTheKeyAfterIt) {
    Language::localeFolder = "locale";
    files.set("locale/errors/network.txt", "net_lostSession = \"Connection lost.\"\n");
    // The dictionary's opener is global and files dies with the fixture, so the previous opener is
    // kept and put back after the call.
    const Dictionary::FileOpener previous = Dictionary::setFileOpener(files.opener());
    testsupport::WarningCapture warnings;
    std::string shown;
    then([&] {
        shown = messageOf(runningBox());
        key(kEnter);
    });
    qelErrorBox(new WWindow(&manager, Rect(100, 100, 300, 200)), String("net_lostSession"));
    Dictionary::setFileOpener(previous);
    // The log adds the key in brackets after the text found for it, while the box shows the text
    // alone.
    EXPECT_TRUE(warnings.contains("warning: Connection lost. (net_lostSession)")) << warnings.count();
    EXPECT_EQ(shown, "<Jc>Connection lost.");
}

TEST_F(QELBoxTest, theInputBoxTakesKeysAtOnceAndAcceptsWithEnterOrOneClickOnOk) {
    // It opens typing over its old text; a click on a button both ends the
    // typing and answers.
    struct Case {
        const char* name;
        bool pressEnter;
        int button;
        std::int32_t result;
    };
    // Enter answers 4, the same as the OK button, unlike in the message box, where keys answer 0.
    const Case cases[] = {{"enter", true, -1, 4}, {"ok", false, 0, 4}, {"cancel", false, 1, 16}};
    for (const Case& c : cases) {
        auto* box = new WQELInputBox(&manager, String("old"), String("title_key"), String("genericGui_yes"));
        then([&] {
            // The old text opens selected, so this one character replaces it; otherwise the result
            // would be a mix of "old" and "x".
            key(0, 'x');
            if (c.pressEnter) {
                key(kEnter);
                return;
            }
            // The buttons are collected in child order, which puts OK at index 0 and Cancel at
            // index 1.
            std::vector<WQELButton*> buttons;
            for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
                if (auto* button = dynamic_cast<WQELButton*>(child)) buttons.push_back(button);
            }
            WQELButton* button = buttons.at(static_cast<std::size_t>(c.button));
            const Point origin = button->screenOrigin();
            const Point at(origin.x + 40, origin.y + 10);
            // The pointer is first moved to the middle of the button in screen coordinates, as a
            // real click would have it.
            MouseMoveEvent move(at.x, at.y, 0, 0);
            manager.evtMouseMove(&move);
            click(button, Point(40, 10));
        });
        EXPECT_EQ(box->execute(), c.result) << c.name;
        // The edit box is read before flushDeletes, while the closed input box still exists.
        EXPECT_STREQ(box->editBox->getText().c_str(), "x") << c.name << ": the old text opens selected";
        manager.flushDeletes();
    }
}

TEST_F(QELBoxTest, theInputBoxShowsItsTitleInTheBandAndWithoutOneItsPromptThere) {
    // The band the picture draws at the top, and the prompt's line below it.
    const Rect band(50, 25, 283, 51);
    const Rect promptLine(25, 72, 295, 94);
    struct Case {
        const char* titleKey;
        const char* inBand;
        const char* onPromptLine;
    };
    // "title_key" has no entry in the texts, so it shows as itself, while the prompt's key shows
    // as "Yes". Without a title the prompt moves up into the band and its own line stays empty.
    const Case cases[] = {{"title_key", "title_key", "Yes"}, {"", "Yes", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titleKey);
        auto* box = new WQELInputBox(&manager, String("old"), String(c.titleKey), String("genericGui_yes"));
        std::string shownInBand, shownOnPromptLine;
        for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
            auto* text = dynamic_cast<WText*>(child);
            if (text == nullptr || !text->isVisible()) continue;
            // Texts at the same place are appended, so a second visible one there would make the
            // comparison fail.
            if (text->rect() == band) shownInBand += text->text().c_str();
            if (text->rect() == promptLine) shownOnPromptLine += text->text().c_str();
        }
        EXPECT_EQ(shownInBand, c.inBand);
        EXPECT_EQ(shownOnPromptLine, c.onPromptLine);
        // This box is never executed, so nothing closes it and the test deletes it.
        delete box;
    }
}

TEST_F(QELBoxTest, theDiscPromptAsksOverTheCentredScreenAndClosesIt) {
    files.set("gui/wait/wait3.jpg.zar", solidZar(Point(8, 8), Color(0, 0, 0, 255)));
    WCDScreen* seen = nullptr;
    then([&] {
        WQELMessageBox* box = runningBox();
        ASSERT_NE(box, nullptr);
        seen = dynamic_cast<WCDScreen*>(box->parent());
        ASSERT_NE(seen, nullptr);
        // The 800 x 600 screen is centred on the 640 x 480 manager, so it starts at (640 - 800) /
        // 2 = -80 and (480 - 600) / 2 = -60.
        EXPECT_EQ(seen->rect(), Rect(-80, -60, 720, 540));
        // The box is placed within the disc screen: centred across its 800, and 64 above the
        // middle of its 600.
        EXPECT_EQ(box->rect(), Rect(400 - 201, 300 - 64 - 87, 400 + 201, 300 - 64 + 87));
        click(box->buttons().at(1), Point(40, 10));
    });
    EXPECT_EQ(gameDiscPrompt().ask(&manager, 2, String("Insert disc 2")), DiscPrompt::kCancel);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->parent(), nullptr) << "the screen goes with the answer";
    EXPECT_EQ(seen->result(), DiscPrompt::kCancel);
    // Without a parent the answer is Cancel at once; nothing is queued here that could press a
    // button.
    EXPECT_EQ(gameDiscPrompt().ask(nullptr, 2, String("x")), DiscPrompt::kCancel);
}

// The menu the disc was asked from does not show around a small picture.
TEST_F(QELBoxTest, theDiscScreenHidesWhatLiesBelowBesideItsPicture) {
    files.set("gui/wait/wait2.jpg.zar", solidZar(Point(8, 8), Color(0, 200, 0, 255)));
    auto* screen = new WCDScreen(&manager, String("gui/wait/wait2.jpg"));
    Image32 target(Point(DiscPrompt::kScreenWidth, DiscPrompt::kScreenHeight));
    DrawContext context(&target, Rect(0, 0, DiscPrompt::kScreenWidth, DiscPrompt::kScreenHeight));
    // The target is painted white first, so a pixel the screen left alone would show up as white.
    context.rect(Rect(0, 0, DiscPrompt::kScreenWidth, DiscPrompt::kScreenHeight), Color(255, 255, 255, 255), 1,
                 nullptr);
    screen->draw(context);
    EXPECT_EQ(target.getPixel(Point(4, 4)), Color(0, 200, 0, 255)) << "the picture";
    // The picture is 8 x 8 at the top left, so (8, 4) is the first pixel past its right edge and
    // (799, 599) the far corner.
    for (const Point at : {Point(8, 4), Point(400, 300), Point(799, 599)})
        EXPECT_EQ(target.getPixel(at), Color(0, 0, 0, 255)) << at.x << ", " << at.y;
}

TEST_F(QELBoxTest, theDiscScreenCentresItselfAgainWhenItsParentResizes) {
    auto* holder = new WWindow(&manager, Rect(0, 0, 640, 480));
    auto* screen = new WCDScreen(holder, String("gui/wait/wait1.jpg"));
    EXPECT_EQ(screen->topLeft(), Point(-80, -60));
    holder->setSize(Point(1025, 769));
    // The odd sizes show the rounding: 225 / 2 gives 112 and 169 / 2 gives 84, both halves
    // dropped.
    EXPECT_EQ(screen->topLeft(), Point(112, 84));
}

}  // namespace
