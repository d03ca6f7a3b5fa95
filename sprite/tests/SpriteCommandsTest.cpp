/*
 * Runs the sprite editor's animation and sequence commands on small sprites built in memory and
 * checks the sprite, the lists and the messages afterwards. The commands wait for their dialogs,
 * so each answer is queued before the command is called, in the order the dialogs will appear. An
 * answer left over at the end fails the test in the fixture's destructor. Sequences refer to
 * animations by index and the commands work on the selected rows, so many checks are about indices
 * and selections staying right after a change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sprite/SpriteSequences.h"
#include "sprite/tests/SpriteCommandFixture.h"

namespace {

using spritecommands::plain;
using spritecommands::SpriteCommandTest;
using Entries = std::vector<std::int16_t>;

TEST_F(SpriteCommandTest, deleteAnimationRemovesTheSelectedOneWithItsSequencesButNeverTheLast) {
    addAnimation("walk", 4);
    addAnimation("run", 3);
    addSequence("Walk", 0, {0, 1, 2, 3});
    addSequence("Run", 1, {0, 1, 2});
    addSequence("WalkBack", 0, {3, 2});
    showLists(0, 0);
    pressButton(1);
    editor->onDeleteAnimation();
    EXPECT_EQ(boxTitles, std::vector<std::string>{"Delete Animation?"});
    ASSERT_EQ(sprite().getAnimationCount(), 1);
    EXPECT_EQ(plain(sprite().getAnimationName(0)), "run");
    EXPECT_EQ(sequenceNames(), std::vector<std::string>{"Run"});
    // Deleting animation 0 moves "run" from index 1 to 0, so the sequence that referred to 1 has
    // to be rewritten to 0.
    EXPECT_EQ(sprite().getSequenceAnimation(0), 0);
    EXPECT_EQ(editor->animationList()->getSelectedIndex(), -1);
    EXPECT_EQ(plain(editor->animationLabel()->text()), "run: 0/1");

    // One animation left: no question, nothing removed.
    editor->animationList()->selectIndex(0, false);
    editor->onDeleteAnimation();
    EXPECT_EQ(sprite().getAnimationCount(), 1);
    EXPECT_EQ(boxTitles.size(), 1u);
}

TEST_F(SpriteCommandTest, addSequenceRefusesANameTakenInAnyCaseWhileRenameAcceptsIt) {
    addAnimation("walk", 3);
    addSequence("Walk", 0, {0});
    addSequence("Run", 0, {1});
    showLists(0, 1);
    // The name differs from "Walk" only in case and is still refused. The prompt comes first and
    // the error box second, so the answers are queued that way round.
    answerPrompt("walk");
    closeErrorBoxes(1);
    editor->onAddSequence();
    EXPECT_EQ(errors, std::vector<std::string>{"Sequence already exists!"});
    EXPECT_EQ(sprite().getSequenceCount(), 2);

    answerPrompt("Jog");
    editor->onAddSequence();
    ASSERT_EQ(sprite().getSequenceCount(), 3);
    EXPECT_EQ(plain(sprite().getSequenceName(2)), "Jog");
    // A new sequence plays each frame of the selected animation once: three frames give 0, 1, 2.
    EXPECT_EQ(entries(2), (Entries{0, 1, 2}));
    EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 2);

    // Adding moved the selection to the new row, so "Run" has to be selected again before it is
    // renamed.
    editor->sequenceList()->selectIndex(1, false);
    answerPrompt("Walk");
    editor->onRenameSequence();
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"Walk", "Walk", "Jog"}));
    EXPECT_EQ(prompts.back(), "Rename Sequence?");
}

TEST_F(SpriteCommandTest, addSequenceWithoutAnAnimationSaysWhatItNeeds) {
    closeErrorBoxes(1);
    editor->onAddSequence();
    // The text is taken from the logged warning and not from the laid-out box, so the line break
    // inside the message is kept.
    EXPECT_EQ(errors, std::vector<std::string>{"You must have at least one animation selected\nto make a sequence"});
}

TEST_F(SpriteCommandTest, editSequenceReplacesTheEntriesWithTheTypedDecimalList) {
    // The rules the cases cover: an empty field counts as 0, also after a last comma, but an empty
    // answer gives no entries at all. Numbers are decimal and end at the first other character, so
    // "010" is 10, "0x5" is 0 and "7x" is 7. Values beyond 16 bits are held at the nearest limit,
    // as 40000 becomes 32767.
    const struct {
        const char* answer;
        Entries entries;
    } cases[] = {
        {"5,,-2", {5, 0, -2}},
        {"", {}},
        {"010,0x5, 7x,abc", {10, 0, 7, 0}},
        {" +3 ,-0", {3, 0}},
        {"40000,-40000,99999999999999", {32767, -32768, 32767}},
        {"1,", {1, 0}},
    };
    addAnimation("walk", 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        while (sprite().getSequenceCount() > 0) sprite().removeSequence(0);
        addSequence("Walk", 0, {0, 1, -40, 3});
        showLists(0, 0);
        editor->modified = false;
        answerPrompt(c.answer);
        editor->onEditSequence();
        EXPECT_EQ(prompts.back(), "Edit Sequence");
        EXPECT_EQ(entries(0), c.entries);
        // The sequence was built with steps of 0.5, so zeros here show that editing resets the
        // steps together with the entries.
        for (const float step : sprite().getSequence(0).steps) EXPECT_EQ(step, 0.0f);
        EXPECT_TRUE(editor->modified);
    }
    // The prompt starts from the entries as they are.
    while (sprite().getSequenceCount() > 0) sprite().removeSequence(0);
    addSequence("Walk", 0, {0, 1, -40, 3});
    showLists(0, 0);
    // This step closes the box without typing, so the text the prompt offered is what gets read
    // back. The entries must survive that round trip, the negative one included.
    then([this] {
        auto* box = dynamic_cast<WInputBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(plain(box->entryBox()->text()), "0,1,-40,3");
        box->close(DialogResult::kOk);
    });
    editor->onEditSequence();
    EXPECT_EQ(entries(0), (Entries{0, 1, -40, 3}));
}

TEST_F(SpriteCommandTest, addToSequenceAppendsAndAnEmptyAnswerStillMarksTheSprite) {
    addAnimation("walk", 4);
    addSequence("Walk", 0, {0, 1});
    showLists(0, 0);
    editor->modified = false;
    // An empty answer adds no entry, not even a 0, and yet the sprite counts as modified.
    answerPrompt("");
    editor->onAddToSequence();
    EXPECT_EQ(entries(0), (Entries{0, 1}));
    EXPECT_TRUE(editor->modified);
    answerPrompt("7,-4");
    editor->onAddToSequence();
    EXPECT_EQ(entries(0), (Entries{0, 1, 7, -4}));
}

TEST_F(SpriteCommandTest, findSequenceMatchesTheListTextExactly) {
    addAnimation("walk", 2);
    addSequence("Walk", 0, {0});
    addSequence("", 0, {1});
    addSequence("Run", 0, {1});
    showLists(0, 0);
    // The cases build on each other, because a name that is not found leaves the selection alone:
    // "walk" does not match "Walk" and stays on row 2, where "Run" had put it. The nameless
    // sequence is found under the text "empty".
    const struct {
        const char* answer;
        std::int32_t selected;
    } cases[] = {{"Run", 2}, {"walk", 2}, {"empty", 1}, {"", 1}, {"Walk", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answerPrompt(c.answer);
        editor->onFindSequence();
        EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), c.selected);
    }
}

TEST_F(SpriteCommandTest, dodgeSequencesPlayTheGetUpsLastFramesHeldAtFrameZero) {
    // With the last frame as n, the entries after -44 are n, n-1, n-2, n-2, n-1, n-1, n, n, and
    // none goes below 0. Five frames give 4, 3, 2, 2, 3, 3, 4, 4, while two frames give 1, 0, 0,
    // 0, 0, 0, 1, 1 because n-2 would be -1.
    const struct {
        std::int32_t frames;
        Entries dodge;
    } cases[] = {
        {5, {-44, 4, 3, 2, 2, 3, 3, 4, 4}},
        {2, {-44, 1, 0, 0, 0, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        editor->newSprite();
        errors.clear();
        // This animation is the selected one and has a different length, so the result shows that
        // the frames are counted in the get-up's own animation.
        addAnimation("other", 9);
        addAnimation("getup", c.frames);
        addSequence("StandGetupforward", 1, {0});
        showLists(0, 0);
        // Only one of the six get-up sequences exists, so the other five are each reported in a
        // box.
        closeErrorBoxes(5);
        editor->onAddDodgeSequences();
        EXPECT_EQ(errors, (std::vector<std::string>{
                              "Could not find sequence: StandGetupback", "Could not find sequence: CrouchGetupforward",
                              "Could not find sequence: CrouchGetupback", "Could not find sequence: ProneGetupforward",
                              "Could not find sequence: ProneGetupback"}));
        ASSERT_EQ(sprite().getSequenceCount(), 2);
        EXPECT_EQ(plain(sprite().getSequenceName(1)), "StandDodgeOne");
        EXPECT_EQ(sprite().getSequenceAnimation(1), 1);
        EXPECT_EQ(entries(1), c.dodge);
        EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 1);
    }
}

TEST_F(SpriteCommandTest, dodgeSequencesLookForTheGetUpNamesInTheirExactCase) {
    addAnimation("getup", 5);
    addSequence("standgetupforward", 0, {0});
    showLists(0, 0);
    closeErrorBoxes(6);
    editor->onAddDodgeSequences();
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0], "Could not find sequence: StandGetupforward");
    EXPECT_EQ(sprite().getSequenceCount(), 1);
}

TEST_F(SpriteCommandTest, checkSequenceNamesListsMissingNamesIgnoringCaseAndUnknownOnesExactly) {
    addAnimation("stand", 1);
    // One name tests both rules. In lower case it still counts as "Stand" and keeps that off the
    // missing list, but it is not spelled exactly so and is listed as unknown.
    addSequence("stand", 0, {0});
    showLists(0, 0);
    closeErrorBoxes(2);
    editor->onCheckSequenceNames();
    ASSERT_EQ(errors.size(), 2u);
    std::string missing = "Missing Names\n\n";
    for (const char* name : spritesequences::standardSequenceNames())
        if (std::string(name) != "Stand") missing += std::string(name) + "\n";
    EXPECT_EQ(shownErrors[0], "<Jc>" + missing);
    EXPECT_EQ(shownErrors[1], "<Jc>UnknownNames\n\nstand\n");
    EXPECT_EQ(spritesequences::standardSequenceNames().front(), std::string("default"));
    // Only the names after the leading "default" are in order. The comparison makes strings first,
    // since comparing the pointers would order addresses and not text.
    EXPECT_TRUE(std::is_sorted(spritesequences::standardSequenceNames().begin() + 1,
                               spritesequences::standardSequenceNames().end(),
                               [](const char* a, const char* b) { return std::string(a) < std::string(b); }));
}

TEST_F(SpriteCommandTest, sortAndDeleteSequenceKeepTheAnimationsAndEntries) {
    addAnimation("walk", 3);
    addSequence("b", 0, {2});
    addSequence("B", 0, {1});
    addSequence("a", 0, {0, 1});
    showLists(0, 2);
    editor->onSortSequences();
    // Names are ordered by character code, so the capital "B" comes before "a". The entries have
    // to move along with their names, which the next check shows for "a".
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(entries(1), (Entries{0, 1}));

    editor->sequenceList()->selectIndex(1, false);
    pressButton(2);  // No
    editor->onDeleteSequence();
    EXPECT_EQ(sprite().getSequenceCount(), 3);
    pressButton(1);
    editor->onDeleteSequence();
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"B", "b"}));
    EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 0);
}

TEST_F(SpriteCommandTest, renameAnimationTakesTheAnswerAsTypedAndAnUnselectedListRenamesTheFirst) {
    addAnimation("walk", 3);
    addAnimation("run", 3);
    // With -1 no animation is selected, and the command then falls back on the first one. The
    // empty answer is taken as the new name and not as a cancel.
    showLists(-1, 0);
    answerPrompt("");
    editor->onRenameAnimation();
    EXPECT_EQ(prompts.back(), "Rename Animation?");
    EXPECT_EQ(plain(sprite().animations()[0]->name()), "");
    EXPECT_EQ(plain(sprite().getAnimationName(1)), "run");
}

TEST_F(SpriteCommandTest, theShortcutKeysReachTheirCommands) {
    addAnimation("walk", 2);
    addSequence("Walk", 0, {0, 1});
    showLists(0, 0);
    const std::uint16_t control = 0x0008, alt = 0x0040;
    // The modifier decides what R does: with Alt it appends -4 without asking, with Control it
    // renames the sequence below.
    editor->onKeyPress('R', 'r', alt);
    EXPECT_EQ(entries(0), (Entries{0, 1, -4}));
    answerPrompt("3");
    editor->onKeyPress('E', 'e', control);
    EXPECT_EQ(entries(0), (Entries{3}));
    answerPrompt("Stroll");
    editor->onKeyPress('R', 'r', control);
    EXPECT_EQ(plain(sprite().getSequenceName(0)), "Stroll");
    answerPrompt("Amble");
    editor->onKeyPress('Z', 'z', control);
    EXPECT_EQ(plain(sprite().getSequenceName(1)), "Amble");
    // The sprite has none of the six get-up sequences, so the dodge command reports each of them.
    closeErrorBoxes(6);
    editor->onKeyPress('D', 'd', control);
    EXPECT_EQ(errors.size(), 6u);
    // Only three of the five keys ask for text. Alt+R and Control+D leave no entry here.
    EXPECT_EQ(prompts, (std::vector<std::string>{"Edit Sequence", "Rename Sequence?", "Sequence Name"}));
}

}  // namespace
