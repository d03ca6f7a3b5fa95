/*
 * Checks that loading the cursor file fills each slot from its own key, that bad or absent entries
 * leave slots empty, and that the scroll cursor follows the given directions. The fixture serves
 * files from memory; a test writes a cursor file, calls load and compares the slots. Writer and
 * checks number the slots through the same table, so a hot spot tells which key filled a slot. The
 * managers and the dictionary's opener are global and are put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/GameCursors.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "tests/support/GuiFiles.h"
#include "tests/support/MemoryFiles.h"

namespace {

/// Every slot with its key, in the file's order.
std::vector<std::pair<std::string, Ref<Cursor>*>> slots(GameCursors& set) {
    // The 17 named slots; the loop below adds the 8 scroll ones, which gives 25. The entries point
    // into the set passed in, so they are valid only while it lives.
    std::vector<std::pair<std::string, Ref<Cursor>*>> all = {
        {"cursor_hand", &set.hand},
        {"cursor_skill", &set.skill},
        {"cursor_use", &set.use},
        {"cursor_attack", &set.attack},
        {"cursor_attackFriendly", &set.attackFriendly},
        {"cursor_move", &set.move},
        {"cursor_moveFormation", &set.moveFormation},
        {"cursor_run", &set.run},
        {"cursor_moveBad", &set.moveBad},
        {"cursor_cancelUse", &set.cancelUse},
        {"cursor_select", &set.select},
        {"cursor_speech", &set.speech},
        {"cursor_drag", &set.drag},
        {"cursor_climbUp", &set.climbUp},
        {"cursor_climbDown", &set.climbDown},
        {"cursor_vehicleIn", &set.vehicleIn},
        {"cursor_vehicleOut", &set.vehicleOut},
    };
    for (int i = 0; i < 8; ++i) all.push_back({"cursor_scroll" + std::to_string(i), &set.scroll[i]});
    return all;
}

class GameCursorsTest : public testing::Test {
protected:
    GameCursorsTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        // The opener is shared by the whole process; the returned one is kept for the destructor
        // to put back.
        previous_ = Dictionary::setFileOpener(files.opener());
        files.set("c.zar", testsupport::cursorZar());
    }
    ~GameCursorsTest() override {
        // Members are destroyed after this body, so without this call the set would still hold its
        // cursors while the managers are being reset.
        set.release();
        Dictionary::setFileOpener(previous_);
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    /// A file naming the cursor picture for every key but the skipped one;
    /// each slot's hot spot is its place in the file.
    void writeFile(const std::string& skipped) {
        std::string text = "// cursors\n";
        int place = 0;
        for (const auto& [key, slot] : slots(set)) {
            // Counted before the skip, so the other keys keep their numbers: with cursor_run (8)
            // left out, cursor_moveBad still gets Point(9, 1).
            ++place;
            if (key == skipped) continue;
            text += key + " = {Cursor(\"c.zar\", Point(" + std::to_string(place) + ", 1))}\n";
        }
        files.set(GameCursors::kFile, text);
    }

    testsupport::MemoryFiles files;
    GameCursors set;

private:
    Dictionary::FileOpener previous_;
};

TEST_F(GameCursorsTest, aMissingKeyLeavesOnlyItsSlotEmptyAndReleaseEmptiesEverySlot) {
    writeFile("cursor_run");
    set.load();
    int place = 0;
    for (const auto& [key, slot] : slots(set)) {
        ++place;
        if (key == "cursor_run") {
            EXPECT_FALSE(*slot);
            continue;
        }
        ASSERT_TRUE(*slot) << key;
        EXPECT_EQ((*slot)->hotSpot(), Point(place, 1)) << key << " read from its own key";
    }
    set.release();
    for (const auto& [key, slot] : slots(set)) EXPECT_FALSE(*slot) << key;
    EXPECT_FALSE(set.moveFormation);
}

TEST_F(GameCursorsTest, badValuesAndAMissingFileGiveEmptySlots) {
    writeFile("");
    set.load();
    Cursor* firstHand = set.hand.get();
    ASSERT_NE(firstHand, nullptr);
    // The hot spot (2, 3) differs from the (6, 1) that writeFile gives cursor_move, so the check
    // below can tell a fresh cursor from an old one. cursor_attack is not in this text, so its
    // slot has to end up empty whatever the first load put there.
    files.set(GameCursors::kFile,
              "cursor_hand = {Cursor(c.zar, Point(1, 1))}\n"  // a bare name takes the comma
              "cursor_use = {Cursor(\"missing.zar\", Point(1, 1))}\n"
              "cursor_move = {Cursor(\"c.zar\", Point(2, 3))}\n");
    set.load();
    EXPECT_FALSE(set.hand) << "loading again replaces every cursor";
    EXPECT_FALSE(set.use);
    ASSERT_TRUE(set.move);
    EXPECT_EQ(set.move->hotSpot(), Point(2, 3));
    EXPECT_FALSE(set.attack);
    files.remove(GameCursors::kFile);
    set.load();
    for (const auto& [key, slot] : slots(set)) EXPECT_FALSE(*slot) << key;
}

TEST_F(GameCursorsTest, theScrollCursorFollowsTheDirectionClockwiseFromTheUpperLeft) {
    writeFile("");
    set.load();
    struct Case {
        bool up, down, left, right;
        int index;
    };
    // Index 0 is up and left, then clockwise: 1 up, 3 right, 5 down, 7 left, with the diagonals
    // between. Where opposites are given together, up wins over down and left over right: all four
    // give 0, left with right gives 7. No direction gives no cursor.
    const Case cases[] = {
        {true, false, true, false, 0},  {true, false, false, false, 1},   {true, false, false, true, 2},
        {false, false, false, true, 3}, {false, true, false, true, 4},    {false, true, false, false, 5},
        {false, true, true, false, 6},  {false, false, true, false, 7},   {true, true, true, true, 0},
        {false, false, true, true, 7},  {false, false, false, false, -1},
    };
    for (const Case& c : cases) {
        Cursor* expected = c.index < 0 ? nullptr : set.scroll[c.index].get();
        EXPECT_EQ(set.scrollCursor(c.up, c.down, c.left, c.right), expected)
            << c.up << c.down << c.left << c.right << " -> " << c.index;
    }
}

#ifdef QEL_STARTER_DATA
// Built only when QEL_STARTER_DATA is defined. It reads through the file manager instead of from
// memory and does not use the fixture, so it sets up the global state itself.
TEST(StarterCursorsTest, theStarterDataGivesEveryGameCursor) {
    fileManager().resetForTests();
    imageFormatManager().resetForTests();
    fileManager().create();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    imageFormatManager().create();
    const Dictionary::FileOpener previous =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    GameCursors set;
    set.load();
    for (const auto& [key, slot] : slots(set)) {
        ASSERT_TRUE(*slot) << key;
        EXPECT_GT((*slot)->image()->width(), 0) << key;
    }
    set.release();
    Dictionary::setFileOpener(previous);
    imageFormatManager().resetForTests();
    fileManager().resetForTests();
}
#endif

}  // namespace
