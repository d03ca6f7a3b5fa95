#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sprite/WSpriteBox.h"
#include "sprite/tests/SpriteCommandFixture.h"

namespace {

using spritecommands::SpriteCommandTest;
using KeyFrameEntries = std::vector<std::int16_t>;

TEST_F(SpriteCommandTest, keyFramesGoInAtTheSelectedEntryWithTheirTypedValues) {
    using Command = std::function<void(WSpriteEditor&)>;
    const struct {
        const char* name;
        KeyFrameEntries before;
        std::int32_t selected;  // -1: none
        Command command;
        const char* answer;  // null: no prompt
        KeyFrameEntries after;
    } cases[] = {
        {"left footstep",
         {0, 1, 2},
         1,
         [](WSpriteEditor& e) { e.onInsertLeftFootstep(nullptr); },
         nullptr,
         {0, -40, 1, 2}},
        {"right footstep", {0, 1}, 1, [](WSpriteEditor& e) { e.onInsertRightFootstep(nullptr); }, nullptr, {0, -41, 1}},
        {"sound start", {0, 1}, 0, [](WSpriteEditor& e) { e.onInsertSoundStart(nullptr); }, nullptr, {-44, 0, 1}},
        {"weapon fire, nothing selected",
         {0, 1, 2},
         -1,
         [](WSpriteEditor& e) { e.onInsertWeaponFire(nullptr); },
         nullptr,
         {-42, 0, 1, 2}},
        {"start overlay", {0}, 0, [](WSpriteEditor& e) { e.onInsertStartOverlay(nullptr); }, nullptr, {-6, 0}},
        {"pickup", {0, 1}, 1, [](WSpriteEditor& e) { e.onInsertPickup(nullptr); }, nullptr, {0, -45, 1}},
        {"weapon release",
         {0, 1, 2, 3},
         2,
         [](WSpriteEditor& e) { e.onInsertWeaponRelease(nullptr); },
         "4,12,-8",
         {0, 1, -43, 4, 12, -8, 2, 3}},
        {"weapon release, empty",
         {0, 1},
         0,
         [](WSpriteEditor& e) { e.onInsertWeaponRelease(nullptr); },
         "",
         {-43, 0, 1}},
        {"weapon release, two values",
         {0},
         0,
         [](WSpriteEditor& e) { e.onInsertWeaponRelease(nullptr); },
         "1,2",
         {-43, 1, 2, 0}},
        {"anim goto 7x", {0, 1}, 1, [](WSpriteEditor& e) { e.onInsertAnimGoto(nullptr); }, "7x", {0, -5, 7, 1}},
        {"anim goto abc", {0}, 0, [](WSpriteEditor& e) { e.onInsertAnimGoto(nullptr); }, "abc", {-5, 0, 0}},
        {"anim delay", {0}, 0, [](WSpriteEditor& e) { e.onInsertAnimDelay(nullptr); }, "250", {-2, 250, 0}},
        {"anim rate beyond 16 bits",
         {0},
         0,
         [](WSpriteEditor& e) { e.onInsertAnimRate(nullptr); },
         "40000",
         {-3, 32767, 0}},
        {"anim repeat", {0, 1, 2}, 0, [](WSpriteEditor& e) { e.onInsertAnimRepeat(nullptr); }, nullptr, {0, 1, 2, -4}},
        {"special key",
         {0, 1, 2},
         1,
         [](WSpriteEditor& e) { e.onInsertSpecialKeys(nullptr); },
         "-2,250",
         {0, -2, 250, 1, 2}},
        {"special key, empty", {0, 1}, 1, [](WSpriteEditor& e) { e.onInsertSpecialKeys(nullptr); }, "", {0, 1}},
    };
    addAnimation("throw", 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (sprite().getSequenceCount() > 0) sprite().removeSequence(0);
        addSequence("Throw", 0, c.before);
        showLists(0, 0);
        if (c.selected >= 0) {
            editor->entryList()->selectIndex(c.selected, false);
        } else {
            editor->entryList()->clearSelection(false);
        }
        editor->modified = false;
        if (c.answer != nullptr) answerPrompt(c.answer);
        c.command(*editor);
        EXPECT_EQ(entries(0), c.after);
        EXPECT_EQ(editor->entryList()->getSelectedIndex(), 0);
        EXPECT_EQ(editor->entryList()->items().size(), c.after.size());
        EXPECT_TRUE(editor->modified);
        EXPECT_EQ(spritecommands::plain(editor->modifiedLabel()->text()), "Modified");
    }
    EXPECT_EQ(prompts[0], "Type in Release Point");
}

TEST_F(SpriteCommandTest, aTypedReleasePointReachesThePreview) {
    addAnimation("throw", 4);
    addSequence("Throw", 0, {0, 1, 2, 3});
    showLists(0, 0);
    editor->entryList()->selectIndex(2, false);
    answerPrompt("4,12,-8");
    editor->onInsertWeaponRelease();
    ASSERT_TRUE(editor->spriteBox()->hasReleasePoint);
    EXPECT_EQ(editor->spriteBox()->releasePoint, (std::array<std::int32_t, 3>{4, 12, -8}));
}

TEST_F(SpriteCommandTest, keyFramesNeedASelectedSequence) {
    addAnimation("throw", 4);
    showLists(0, 0);
    editor->modified = false;
    editor->onInsertAnimRepeat();
    editor->onInsertAnimGoto();
    EXPECT_EQ(sprite().getSequenceCount(), 0);
    EXPECT_FALSE(editor->modified);
}

}  // namespace
