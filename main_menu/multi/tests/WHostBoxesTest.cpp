// The host dialog and the password box: the player limit kept to 2..32 in
// the settings, where each box stands, what Cancel leaves, and passwords
// shown masked.
#include <gtest/gtest.h>

#include <string>

#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "main_menu/multi/tests/MultiSetupFixture.h"

namespace multisetuptest {
namespace {

using HostBoxesTest = MultiSetupTest;

// One box serves every case, so each typed text replaces the value the case before it left. The
// limit is checked in three places, the box's number, its text and the settings, because all three
// have to agree as soon as the text is committed: no button is pressed here.
TEST_F(HostBoxesTest, thePlayerLimitIsClampedAndStoredAtEachChange) {
    struct Case {
        const char* typed;
        std::int32_t shown;
    };
    // Both ends are crossed and touched: 1 and -3 are raised to 2, 99 comes down to 32, while 2
    // and 32 stay as they are. The minus sign has to survive the typing, since a plain 3 would lie
    // in range and stay 3.
    const Case cases[] = {{"1", 2}, {"99", 32}, {"7", 7}, {"-3", 2}, {"32", 32}, {"2", 2}};
    auto* box = new WCreateServerBox(&manager, String("game"));
    for (const Case& c : cases) {
        typeInto(box->maxClientsBox, c.typed);
        EXPECT_EQ(box->maxClientsBox->getValue(), c.shown) << c.typed;
        EXPECT_EQ(std::string(box->maxClientsBox->getText().c_str()), std::to_string(c.shown)) << c.typed;
        EXPECT_EQ(Options::instance().maxClients, c.shown) << c.typed;
    }
}

TEST_F(HostBoxesTest, theHostDialogStartsWithTheNameAndTheStoredLimit) {
    // Set before the box is built, because the box takes its starting limit from the settings.
    // Nine lies inside 2..32, so the clamp leaves it alone.
    Options::instance().maxClients = 9;
    auto* box = new WCreateServerBox(&manager, String("Vel's game"));
    EXPECT_EQ(std::string(box->nameBox->getText().c_str()), "Vel's game");
    EXPECT_TRUE(box->passwordBox->getText().empty());
    EXPECT_EQ(box->maxClientsBox->getValue(), 9);
}

TEST_F(HostBoxesTest, cancelAnswersSixteenAndChangesNothing) {
    Options::instance().maxClients = 12;
    auto* host = new WCreateServerBox(&manager, String("game"));
    WQELButton* hostCancel = host->cancelButton;
    // The click is handed over before execute() is called, since execute() returns only once the
    // box has its answer.
    then([&] { click(hostCancel); });
    EXPECT_EQ(host->execute(), 16);
    EXPECT_EQ(Options::instance().maxClients, 12);

    auto* pass = new WPassBox(&manager);
    WQELButton* passCancel = pass->cancelButton;
    then([&] { click(passCancel); });
    EXPECT_EQ(pass->execute(), 16);
}

TEST_F(HostBoxesTest, okAnswersFour) {
    auto* pass = new WPassBox(&manager);
    WQELButton* ok = pass->okButton;
    then([&] { click(ok); });
    EXPECT_EQ(pass->execute(), 4);
}

TEST_F(HostBoxesTest, theHostDialogIsCentredEvenWhereItIsLargerThanItsParent) {
    struct Case {
        Point parentSize;
    };
    // The size 201 by 101 tells the two ways of halving apart. For a box 300 wide, 201 / 2 - 300 /
    // 2 is 100 - 150 = -50, while (201 - 300) / 2 would give -49.
    const Case cases[] = {{Point(800, 600)}, {Point(201, 101)}, {Point(330, 320)}};
    for (const Case& c : cases) {
        auto* parent = new WWindow(&manager, Rect(0, 0, c.parentSize.x, c.parentSize.y));
        auto* box = new WCreateServerBox(parent, String("game"));
        ASSERT_GT(box->width(), 0);
        // Integer halves of each size, not half of the difference.
        const Point expected(c.parentSize.x / 2 - box->width() / 2, c.parentSize.y / 2 - box->height() / 2);
        EXPECT_EQ(box->topLeft(), expected) << c.parentSize.x;
        delete parent;
    }
    auto* small = new WWindow(&manager, Rect(0, 0, 201, 101));
    auto* box = new WCreateServerBox(small, String("game"));
    // A box larger than its parent gets a negative origin. It is not pushed back to 0, so it hangs
    // over on both sides.
    EXPECT_LT(box->topLeft().x, 0);
    EXPECT_LT(box->topLeft().y, 0);
    // The buttons stand 48 pixels above the bottom edge.
    EXPECT_EQ(box->okButton->topLeft().y, box->height() - 48);
}

TEST_F(HostBoxesTest, thePasswordBoxStandsAtTheSamePlaceInAnyParent) {
    for (const Point size : {Point(800, 600), Point(300, 200)}) {
        auto* parent = new WWindow(&manager, Rect(0, 0, size.x, size.y));
        auto* box = new WPassBox(parent);
        // In the parent of 300 by 200 this place lies below the bottom edge, at 250 against a
        // height of 200, and the box is still not moved.
        EXPECT_EQ(box->topLeft(), Point(250, 250));
        EXPECT_GT(box->width(), 0);
        EXPECT_EQ(box->okButton->topLeft().y, box->height() - 40);
        delete parent;
    }
}

TEST_F(HostBoxesTest, bothPasswordBoxesShowAStarPerTypedLetterAndKeepTheLetters) {
    auto* host = new WCreateServerBox(&manager, String("game"));
    auto* pass = new WPassBox(&manager);
    pass->moveTo(Point(0, 400));  // apart from the host dialog, so each click finds its own box
    // Eleven characters with capitals, small letters and a space, so a mask that skipped the space
    // or changed the case of the stored text would show.
    const std::string typed = "Open Sesame";
    for (WQELEditBox* box : {host->passwordBox, pass->passwordBox}) {
        controltest::FakeFont font;
        box->setFont(&font);
        click(box, Point(2, 2));
        // A key press carries a key code and a character. For a small letter the code is that of
        // its capital: 'p' goes as code 80 with character 112, while 'O' and the space use the
        // same number for both.
        for (const char c : typed)
            key(static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c), static_cast<std::uint8_t>(c));
        EXPECT_EQ(std::string(box->getText().c_str()), typed) << "the letters go on as typed";

        Image32 target(Point(box->width(), box->height()));
        DrawContext context(&target, Rect(0, 0, box->width(), box->height()));
        box->draw(context);
        ASSERT_EQ(font.drawn.size(), 1u);
        EXPECT_EQ(font.drawn[0].text, std::string(typed.size(), '*'));
        // Checked before the pixel is read, because the pixel tells something about the caret only
        // if the caret was shown during the draw.
        ASSERT_NE(box->flags() & WEditBox::kCaretShown, 0);
        // The console caret is a bar just left of the width before it: eleven stars.
        const auto stars = static_cast<std::int32_t>(typed.size()) * controltest::FakeFont::kWidth;
        EXPECT_EQ(target.getPixel(Point(stars - 1, 7)), Color(0, 255, 0, 255));
        // The box outlives this turn of the loop but the font does not, so editing ends and the
        // font pointer is cleared before the font is destroyed.
        box->stopEditing();
        box->setFont(nullptr);
    }
}

}  // namespace
}  // namespace multisetuptest
