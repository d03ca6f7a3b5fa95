// The dialogs of numbers, modifiers, random ranges and player selections,
// driven through their row editors the way a user does: what they open on,
// what Ok returns and what the editor posts.
#include <gtest/gtest.h>

#include "engine/gui/WCheckBox.h"
#include "engine/gui/WText.h"
#include "game/gui/widgets/ParamEvents.h"
#include "game/gui/widgets/WParamDialogs.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using toolbartest::text;

// Adds no world to the base fixture, as these dialogs hold plain numbers. Steps given to then()
// run in order inside openDialog, which returns when one of them has closed the dialog.
class NumberDialogTest : public toolbartest::ToolbarTest {};

// Equal bounds mean a plain number: {1, 5, 5} is mode 1 with low and high 5, so Random opens
// unchecked, the lower box is hidden and the upper one alone carries the 5 under "Num:".
TEST_F(NumberDialogTest, aPlainNumberOpensWithOnlyNumAndOkReturnsItUnchanged) {
    auto* editor = new WQualifiedNumberWindow(&manager, Point(0, 0), QualifiedNumber{1, 5, 5}, recorder.callback());
    then([&] {
        auto* dialog = top<WQualifiedNumberDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->text()), "Qualified Number");
        EXPECT_EQ(dialog->modeGroup()->current(), dialog->modeBox(1));
        EXPECT_EQ(text(dialog->modeBox(1)->label()->text()), "More than");
        EXPECT_FALSE(dialog->modeBox(0)->isChecked());
        EXPECT_FALSE(dialog->randomBox()->isChecked());
        EXPECT_FALSE(dialog->minBox()->isVisible());
        EXPECT_TRUE(dialog->maxBox()->isVisible());
        EXPECT_EQ(text(dialog->minLabel()->text()), "");
        EXPECT_EQ(text(dialog->maxLabel()->text()), "Num:");
        EXPECT_EQ(dialog->maxBox()->getValue(), 5);
        clickButton(dialog, "Ok");
    });
    click(editor->button());
    flush();  // the press reaches the editor, which runs the dialog
    EXPECT_EQ(editor->value(), (QualifiedNumber{1, 5, 5}));
    EXPECT_EQ(text(editor->valueText()->text()), "More than 5");
    const auto* posted = recorder.only<NumberChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->window, editor);
    EXPECT_EQ(posted->value, (QualifiedNumber{1, 5, 5}));
}

// Traces {0, 5, 5}: Random on and 9 typed gives a low of 9, Random off hides that box, and 7 goes
// into the one left. Ok must return {0, 7, 7}; taking the hidden 9 would give {0, 9, 7}.
TEST_F(NumberDialogTest, uncheckingRandomMakesBothBoundsTheNumberWhateverTheHiddenBoxHolds) {
    auto* editor = new WQualifiedNumberWindow(&manager, Point(0, 0), QualifiedNumber{0, 5, 5}, recorder.callback());
    WQualifiedNumberDialog* dialog = nullptr;
    then([&] {
        dialog = top<WQualifiedNumberDialog>();
        ASSERT_NE(dialog, nullptr);
        click(dialog->randomBox());
    });
    then([&] {
        EXPECT_TRUE(dialog->randomBox()->isChecked());
        EXPECT_TRUE(dialog->minBox()->isVisible());
        EXPECT_EQ(text(dialog->minLabel()->text()), "Min:");
        EXPECT_EQ(text(dialog->maxLabel()->text()), "Max:");
        type(dialog->minBox(), "9");
    });
    then([&] {
        EXPECT_EQ(dialog->low(), 9);
        click(dialog->randomBox());
    });
    then([&] {
        EXPECT_FALSE(dialog->minBox()->isVisible());
        type(dialog->maxBox(), "7");
    });
    then([&] { clickButton(dialog, "Ok"); });
    editor->openDialog(nullptr);
    EXPECT_EQ(editor->value(), (QualifiedNumber{0, 7, 7}));
}

// Bounds that differ, 3 and 9, make a range, which opens with Random checked and both boxes shown.
// Switching from Subtract to Add alters the first number alone, {2, 3, 9} to {1, 3, 9}.
TEST_F(NumberDialogTest, aModifierRangeOpensWithSubtractRandomAndBothBounds) {
    auto* editor = new WSetModifierWindow(&manager, Point(0, 0), StatModifier{2, 3, 9}, recorder.callback());
    then([&] {
        auto* dialog = top<WSetModifierDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->text()), "Set Modifier");
        EXPECT_EQ(dialog->modeGroup()->current(), dialog->modeBox(2));
        EXPECT_EQ(text(dialog->modeBox(2)->label()->text()), "Subtract");
        EXPECT_TRUE(dialog->randomBox()->isChecked());
        EXPECT_TRUE(dialog->minBox()->isVisible());
        EXPECT_EQ(dialog->minBox()->getValue(), 3);
        EXPECT_EQ(dialog->maxBox()->getValue(), 9);
        EXPECT_EQ(text(dialog->minLabel()->text()), "Min:");
        EXPECT_EQ(text(dialog->maxLabel()->text()), "Max:");
        click(dialog->modeBox(1));
    });
    then([&] { clickButton(top<WSetModifierDialog>(), "Ok"); });
    editor->openDialog(nullptr);
    flush();
    EXPECT_EQ(editor->value(), (StatModifier{1, 3, 9}));
    EXPECT_EQ(text(editor->valueText()->text()), "Add 3-9");
    const auto* posted = recorder.only<ModifierChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->value, (StatModifier{1, 3, 9}));
}

// A typed number outside -32768..32767 ends at the nearer limit and does not wrap: 40000 is kept
// as 32767, where cutting it to sixteen bits would give -25536.
TEST_F(NumberDialogTest, typedBoundsSaturateAtSixteenBits) {
    struct Case {
        const char* typed;
        std::int16_t stored;
    };
    for (const Case& c : {Case{"40000", 32767}, Case{"-40000", -32768}, Case{"-12", -12}}) {
        SCOPED_TRACE(c.typed);
        auto* numbers = new WQualifiedNumberWindow(&manager, Point(0, 0), QualifiedNumber{2, 1, 1}, EventCallback());
        // Capturing the loop's c by reference works here because openDialog runs the steps within
        // the same round.
        then([&] { type(top<WQualifiedNumberDialog>()->maxBox(), c.typed); });
        then([&] {
            EXPECT_EQ(top<WQualifiedNumberDialog>()->maxBox()->getValue(), c.stored);
            clickButton(top<WQualifiedNumberDialog>(), "Ok");
        });
        numbers->openDialog(nullptr);
        // Random is off in this dialog, so the one typed number becomes both bounds.
        EXPECT_EQ(numbers->value(), (QualifiedNumber{2, c.stored, c.stored}));

        auto* range = new WRandomWindow(&manager, Point(0, 0), RandomRange{0, 0}, EventCallback());
        then([&] { type(top<WRandomDialog>()->minBox(), c.typed); });
        then([&] { clickButton(top<WRandomDialog>(), "Ok"); });
        range->openDialog(nullptr);
        // A random range has separate boxes and no order between them: with 32767 typed as the low
        // bound the high one stays 0.
        EXPECT_EQ(range->value(), (RandomRange{c.stored, 0}));
    }
}

// The range {4, 2} opens as stored, low above high, without being put in order. The 8 typed into
// the upper box lives in the dialog alone, and Cancel drops it with no event, even after a flush.
TEST_F(NumberDialogTest, cancelLeavesTheRowAndPostsNothing) {
    auto* editor = new WRandomWindow(&manager, Point(0, 0), RandomRange{4, 2}, recorder.callback());
    then([&] {
        auto* dialog = top<WRandomDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->minBox()->getValue(), 4);
        EXPECT_EQ(dialog->maxBox()->getValue(), 2);
        type(dialog->maxBox(), "8");
    });
    then([&] { clickButton(top<WRandomDialog>(), "Cancel"); });
    editor->openDialog(nullptr);
    flush();
    EXPECT_EQ(editor->value(), (RandomRange{4, 2}));
    EXPECT_TRUE(recorder.events.empty());
}

// setValue changes both the shown text and the value the next dialog starts from: the row was
// built as {0, 1, 1}, but the dialog opens on mode 2 with 4 and 6.
TEST_F(NumberDialogTest, aPushedValueIsWhatTheNextChangeOpensOn) {
    auto* editor = new WQualifiedNumberWindow(&manager, Point(0, 0), QualifiedNumber{0, 1, 1}, recorder.callback());
    editor->setValue(QualifiedNumber{2, 4, 6});
    EXPECT_EQ(text(editor->valueText()->text()), "Exactly 4-6");
    then([&] {
        auto* dialog = top<WQualifiedNumberDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->modeGroup()->current(), dialog->modeBox(2));
        EXPECT_EQ(dialog->minBox()->getValue(), 4);
        EXPECT_EQ(dialog->maxBox()->getValue(), 6);
        clickButton(dialog, "Cancel");
    });
    editor->openDialog(nullptr);
    EXPECT_TRUE(recorder.events.empty());
}

// Gives the world three players, numbered 0 Nature, 1 Red and 2 Blue, so 2 is the highest number a
// typed one can reach.
class PlayerDialogTest : public toolbartest::ToolbarTest {
public:
    PlayerDialogTest() {
        // Comes first: the loop below indexes players 0 to 2, which must exist.
        world->resizePlayers(3);
        const char* names[] = {"Nature", "Red", "Blue"};
        for (int i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].name = names[i];
    }
    worldtest::ScopedWorld world;
};

// Edits one dialog several times before Ok. The player number is held within 0..2, so 7 becomes 2
// and -4 becomes 0, and the name beside it follows at each change.
TEST_F(PlayerDialogTest, theTypedNumberIsClampedToThePlayersAndNamesThatPlayer) {
    struct Case {
        const char* typed;
        int shown;
        const char* name;
    };
    auto* editor =
        new WPlayerSelectWindow(&manager, Point(0, 0), PlayerSelection{PlayerSelection::One, 1}, recorder.callback());
    EXPECT_EQ(text(editor->valueText()->text()), "Red");
    WPlayerSelectDialog* dialog = nullptr;
    then([&] {
        dialog = top<WPlayerSelectDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->text()), "Player");
        EXPECT_TRUE(dialog->kindBox(1)->isChecked());
        EXPECT_EQ(text(dialog->playerName()->text()), "Red");
    });
    for (const Case& c : {Case{"7", 2, "Blue"}, Case{"-4", 0, "Nature"}, Case{"1", 1, "Red"}, Case{"2", 2, "Blue"}}) {
        // c is captured by value because the loop has ended by the time openDialog runs these
        // steps; a reference to it would dangle. The check is a step of its own, so the typing has
        // arrived before the box is read.
        then([&, c] { type(dialog->playerBox(), c.typed); });
        then([&, c] {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(dialog->playerBox()->getValue(), c.shown);
            EXPECT_EQ(dialog->value().player, c.shown);
            EXPECT_EQ(text(dialog->playerName()->text()), c.name);
        });
    }
    // The last case left player 2, so with kind 3 chosen Ok returns {EnemiesOf, 2}.
    then([&] { click(dialog->kindBox(3)); });
    then([&] { clickButton(dialog, "Ok"); });
    editor->openDialog(nullptr);
    EXPECT_TRUE(recorder.events.empty()) << "queued until the next flush";
    flush();
    EXPECT_EQ(editor->value(), (PlayerSelection{PlayerSelection::EnemiesOf, 2}));
    EXPECT_EQ(text(editor->valueText()->text()), "Enemies of Blue");
    const auto* posted = recorder.only<PlayerChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->value, (PlayerSelection{PlayerSelection::EnemiesOf, 2}));
}

// Clamping belongs to editing and not to opening: with three players a stored 9 still shows as 9,
// just without a name, and Ok alone returns it as it was.
TEST_F(PlayerDialogTest, aPlayerBeyondTheListOpensWithoutANameAndKeepsItsNumberUntilEdited) {
    auto* editor =
        new WPlayerSelectWindow(&manager, Point(0, 0), PlayerSelection{PlayerSelection::All, 9}, recorder.callback());
    then([&] {
        auto* dialog = top<WPlayerSelectDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->kindBox(0)->isChecked());
        EXPECT_EQ(dialog->playerBox()->getValue(), 9);
        EXPECT_EQ(text(dialog->playerName()->text()), "");
        clickButton(dialog, "Ok");
    });
    editor->openDialog(nullptr);
    EXPECT_EQ(editor->value(), (PlayerSelection{PlayerSelection::All, 9}));
}

}  // namespace
