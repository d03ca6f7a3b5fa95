#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/StandardDialogs.h"

namespace {

class EditorToolsTest : public editortest::EditorSceneTest {
protected:
    std::uint16_t flagsOf(std::int32_t id) { return findTile(id)->flags; }
};

TEST_F(EditorToolsTest, theTileListHasALinePerTileFileAndTheCount) {
    theWorld->map.addLoadedTile(String("tiles/roof.til"), maptest::makeTile(4, 2, 4));
    const std::int32_t count = theWorld->map.getTileCount();
    then([this] { chooseFile("tiles.txt"); });
    choose("Tools", "Output Tile List");
    std::string expected;
    for (std::int32_t i = 0; i < count; ++i)
        expected += dialogtest::text(theWorld->map.getTileFileName(static_cast<std::uint16_t>(i))) + "\r\n";
    expected += "The total number of tiles listed is: " + std::to_string(count) + "\r\n";
    // The dialog starts on drive C when given no path.
    std::ifstream in(drive.path() / "tiles.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    EXPECT_NE(expected.find("tiles/roof.til\r\n"), std::string::npos);
}

TEST_F(EditorToolsTest, flagItemsAreStepsOnTheSelectedTilesThatUndoRestores) {
    const std::int32_t chosen = putTile(Integer3(0, 0, 0), true);
    const std::int32_t other = putTile(Integer3(32, 0, 0), false);
    const std::uint16_t base = flagsOf(chosen);
    ASSERT_EQ(base & 0x120, 0);
    choose("Tools", "Dont Allow Shadow");
    choose("Tools", "Exit");
    EXPECT_EQ(flagsOf(chosen), base | 0x120);
    EXPECT_EQ(flagsOf(other), base);
    choose("Tools", "Allow Shadow");
    EXPECT_EQ(flagsOf(chosen), base | 0x100);
    EXPECT_EQ(dialogtest::text(frame->undoManager.undoName()), "Clear Wont take Shadow");
    frame->undoManager.undo();
    EXPECT_EQ(flagsOf(chosen), base | 0x120);
    frame->undoManager.undo();
    frame->undoManager.undo();
    EXPECT_EQ(flagsOf(chosen), base);
}

TEST_F(EditorToolsTest, theGroupRebuildRunsOnlyOnYes) {
    putTile(Integer3(0, 0, 0));
    for (const std::int32_t answer : {DialogResult::kNo, DialogResult::kYes}) {
        SCOPED_TRACE(answer);
        then([this, answer] { answerBox(answer); });
        choose("Tools", "New Group Data");
        loop.script.clear();
        const bool built = !theWorld->map.autoGroups().empty();
        EXPECT_EQ(built, answer == DialogResult::kYes);
    }
    EXPECT_EQ(dialogtest::text(theWorld->map.getGroupName(0, true)), "Defualt Group");
}

}  // namespace
