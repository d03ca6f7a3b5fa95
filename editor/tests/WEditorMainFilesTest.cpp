#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorResizeWorldWindow.h"
#include "editor/WEditorToolPanel.h"
#include "editor/WHeightSlider.h"
#include "editor/tests/EditorFixture.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/map/MapRegion.h"
#include "game/core/GameData.h"
#include "tests/support/WarningCapture.h"

namespace {

using dialogtest::text;
using editortest::EditorTest;

class StepOperation : public UndoOperation {
public:
    String name() const override { return String("Step"); }
    std::int32_t size() const override { return 16; }
    bool isModification() const override { return true; }
    void apply() override {}
    void revert() override {}
};

/// The inflated body of a mission file: after "<world>", its version, and the two lengths.
std::string missionBody(const std::string& file) {
    std::size_t at = file.find(std::string("<world>\0", 8));
    if (at == std::string::npos) return std::string();
    at = file.find('\0', at + 8);
    if (at == std::string::npos || at + 9 > file.size()) return std::string();
    ++at;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<std::uint8_t>(file[at + static_cast<std::size_t>(i)]);
    std::string out(length, '\0');
    uLongf size = length;
    const std::string packed = file.substr(at + 8);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

class LevelFilesTest : public EditorTest {
protected:
    LevelFilesTest() { openFrame(); }

    /// Copies a mission of the starter data into the writable folder.
    void copyStarterMission(const char* name) {
        std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / "missions" / name,
                                   dataFolder() / "missions" / name);
    }
    /// Opens the mission through the frame's Open dialog.
    bool open(const std::string& name, bool tilesOnly = false) {
        then([this, name] { chooseFile(name); });
        return frame->openMission(tilesOnly);
    }
    std::string path() const { return text(frame->pathText()->text()); }
};

TEST_F(LevelFilesTest, saveOnTheUnnamedLevelAsksForANameAndAfterAnOpenWritesInPlace) {
    std::string dialogTitle;
    then([&] {
        dialogTitle = text(manager.topModal()->text());
        chooseFile("first.mis");
    });
    ASSERT_TRUE(frame->saveMission(false));
    EXPECT_EQ(dialogTitle, "Save As");
    EXPECT_EQ(path(), "missions/first.mis");
    EXPECT_FALSE(fileBytes("missions/first.mis").empty());

    ASSERT_TRUE(open("first.mis"));
    EXPECT_EQ(text(frame->missionPath), "missions/first.mis");
    frame->undoManager.push(std::make_unique<StepOperation>());
    EXPECT_TRUE(frame->saveMission(false)) << "no dialog is scripted: it writes in place";
    EXPECT_EQ(path(), "missions/first.mis");
    EXPECT_FALSE(frame->isModified());
}

TEST_F(LevelFilesTest, aTilesOnlyOpenLeavesTheLevelUnnamed) {
    copyStarterMission("demo.mis");
    ASSERT_TRUE(open("demo.mis", true));
    EXPECT_EQ(text(frame->missionPath), "missions/.mis");
    EXPECT_EQ(text(frame->browsePath), "missions/demo.mis");
    EXPECT_EQ(theWorld->editorOpen, 1);
}

TEST_F(LevelFilesTest, aSavedLevelReopensAsItWasSavedCharactersIncluded) {
    // The skirmish holds armed characters on two sides, zones and a play area.
    copyStarterMission("skirmish.mis");
    ASSERT_TRUE(open("skirmish.mis"));
    EXPECT_EQ(theWorld->editorOpen, 1);
    const std::array<float, 4> area = theWorld->map.getPlayArea();
    then([this] { chooseFile("copy.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    const std::string first = fileBytes("missions/copy.mis");

    ASSERT_TRUE(open("copy.mis"));
    EXPECT_EQ(theWorld->map.getPlayArea(), area);
    EXPECT_FALSE(frame->isModified());
    then([this] { chooseFile("again.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    // Compared as a flag: a failure must not print two missions.
    EXPECT_TRUE(fileBytes("missions/again.mis") == first) << "tiles, entities, zones and bounds come back as saved";
}

/// Where two mission bodies first differ, and their sizes.
std::string firstDifference(const std::string& original, const std::string& saved) {
    const auto at =
        std::mismatch(original.begin(), original.end(), saved.begin(), saved.end()).first - original.begin();
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(original.size()) + " (saved " +
           std::to_string(saved.size()) + ")";
}

/// The rule tables loaded while it lives.
struct RuleTables {
    RuleTables() { gameData().load(); }
    ~RuleTables() { gameData().resetForTests(); }
    RuleTables(const RuleTables&) = delete;
    RuleTables& operator=(const RuleTables&) = delete;
};

/// Every mission of the starter data, by its path inside the tree.
std::vector<std::string> starterMissions() {
    std::vector<std::string> missions;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QEL_STARTER_DATA)) {
        if (entry.path().extension() == ".mis")
            missions.push_back(std::filesystem::relative(entry.path(), QEL_STARTER_DATA).generic_string());
    }
    std::sort(missions.begin(), missions.end());
    return missions;
}

TEST_F(LevelFilesTest, everyStarterMissionOpenedAndSavedUneditedWritesTheSameMission) {
    // The program has its rule tables when it opens a level: a breakable's race is read through them.
    const RuleTables tables;
    const std::vector<std::string> missions = starterMissions();
    ASSERT_EQ(missions.size(), 15u);
    for (std::size_t k = 0; k < missions.size(); ++k) {
        const std::string& relative = missions[k];
        SCOPED_TRACE(relative);
        std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / relative, std::ios::binary);
        const std::string original = missionBody(std::string((std::istreambuf_iterator<char>(in)), {}));
        ASSERT_FALSE(original.empty());
        ASSERT_TRUE(frame->loadMission(String(relative.c_str()), false));
        // "Save As" opens in the mission's folder: the copy goes beside it, in the writable tree.
        const std::filesystem::path folder = std::filesystem::path(relative).parent_path();
        std::filesystem::create_directories(dataFolder() / folder);
        const std::string name = "unedited" + std::to_string(k) + ".mis";
        then([this, name] { chooseFile(name); });
        ASSERT_TRUE(frame->saveMission(true));
        const std::string saved = missionBody(fileBytes((folder / name).generic_string()));
        // The whole body: the header, the bounds, every region's tile records,
        // the entities as their sprites show them, the triggers and the rest.
        // Compared as a flag: a failure must not print two missions.
        EXPECT_TRUE(saved == original) << firstDifference(original, saved);

        // Opened and saved again, every mission stays as the editor wrote it.
        ASSERT_TRUE(frame->loadMission(String((folder / name).generic_string().c_str()), false));
        const std::string again = "again" + std::to_string(k) + ".mis";
        then([this, again] { chooseFile(again); });
        ASSERT_TRUE(frame->saveMission(true));
        const std::string second = missionBody(fileBytes((folder / again).generic_string()));
        EXPECT_TRUE(second == saved) << firstDifference(saved, second);
    }
}

TEST_F(LevelFilesTest, aStarterMissionOpensAtTheHeightOfItsTilesWithTheSliderShowingIt) {
    copyStarterMission("skirmish.mis");
    ASSERT_TRUE(open("skirmish.mis"));
    // The top of the lowest floor, where things stand.
    std::int32_t lowest = INT32_MAX;
    std::int32_t top = INT32_MAX;
    theWorld->map.forEachTile([&](MapObjectCore& tile) {
        if (tile.position.y < lowest || (tile.position.y == lowest && tile.farCorner.y < top)) {
            lowest = tile.position.y;
            top = tile.farCorner.y;
        }
    });
    ASSERT_NE(lowest, INT32_MAX);
    WHeightSlider* slider = frame->heightSlider();
    EXPECT_EQ(slider->getLevel(), std::max(top, 0));
    EXPECT_GE(slider->getLevel(), slider->base());
    EXPECT_LT(slider->getLevel(), slider->base() + slider->count()) << "the slider shows the level";
    // The view looks at that height: what the map draws there is the level's ground.
    EXPECT_EQ(theWorld->map.getViewHeight(), static_cast<float>(slider->getLevel()) * 0.25f);
}

TEST_F(LevelFilesTest, anUnreadableFileShowsTheReadersMessageAndLeavesAnEmptyLevel) {
    // The open dialog refuses a name without a file: a damaged one reaches the reader.
    std::ofstream(dataFolder() / "missions" / "broken.mis", std::ios::binary) << "not a mission";
    frame->undoManager.push(std::make_unique<StepOperation>());
    then([this] { answerBox(DialogResult::kNo); });
    then([this] { chooseFile("broken.mis"); });
    std::string boxTitle;
    then([&] {
        ASSERT_NE(manager.topModal(), nullptr);
        boxTitle = text(manager.topModal()->text());
        manager.topModal()->close(DialogResult::kOk);
    });
    EXPECT_FALSE(frame->openMission(false));
    EXPECT_TRUE(loop.script.empty()) << "the reader's error was shown";
    EXPECT_EQ(path(), "missions/.mis");
    EXPECT_FALSE(frame->isModified());
    EXPECT_TRUE(frame->undoManager.undoName().empty()) << "empty history";
    const Box3 bounds = theWorld->map.getBounds();
    EXPECT_EQ(bounds.x1 - bounds.x0, 2560);
    EXPECT_EQ(theWorld->editorOpen, 1);
}

TEST_F(LevelFilesTest, anUnwritableTargetKeepsTheStarAndTheModesToolWindow) {
    // A folder where the file should be: no write can replace it. Only the
    // test's folder is searched, so the write cannot land elsewhere.
    std::filesystem::create_directories(dataFolder() / "missions" / "blocked.mis" / "inside");
    fileManager().setSearchPath(String(dataFolder().string().c_str()));
    frame->missionPath = "missions/blocked.mis";
    frame->undoManager.push(std::make_unique<StepOperation>());
    std::string errorText;
    testsupport::WarningCapture warnings;
    const auto readError = [&] {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        errorText = text(box->text());
        // The box reports its text as a warning too.
        for (const std::string& line : warnings.lines())
            if (line.find("Failed write!") != std::string::npos) errorText += "|Failed write!";
        warnings.clear();
        box->close(DialogResult::kOk);
    };
    then(readError);
    EXPECT_FALSE(frame->saveMission(false));
    EXPECT_EQ(errorText, "Error|Failed write!");
    EXPECT_EQ(path(), "missions/blocked.mis*");
    EXPECT_TRUE(std::filesystem::exists(dataFolder() / "missions" / "blocked.mis" / "inside"));
    for (std::int32_t mode = 0; mode < WEditorMain::kModeCount; ++mode)
        EXPECT_EQ(frame->toolWindow(mode)->isVisible(), mode == frame->currentMode()) << mode;

    // Yes to "Save Changes?" with the same failure keeps the editor open.
    errorText.clear();
    then([this] { answerBox(DialogResult::kYes); });
    then(readError);
    frame->tryClose(DialogResult::kCancel);
    EXPECT_EQ(errorText, "Error|Failed write!");
    EXPECT_EQ(leaves, 0);
    EXPECT_EQ(frame->parent(), holder);
    EXPECT_TRUE(loop.script.empty());
}

TEST_F(LevelFilesTest, resizeKeepsTheRegionsInsideAndRefusesCountsOutsideOneTo256) {
    MapManager& map = theWorld->map;
    const auto regionAt = [&map](std::int32_t column, std::int32_t row) {
        const std::int32_t columns = map.gridX1() - map.gridX0();
        return map.regions()[static_cast<std::size_t>(row * columns + column)].get();
    };
    std::vector<const MapRegion*> kept;
    for (std::int32_t row = 0; row < 8; ++row)
        for (std::int32_t column = 0; column < 10; ++column) kept.push_back(regionAt(column, row));

    struct Case {
        std::int32_t wide, deep;
        bool refused;
    };
    for (const Case c : {Case{0, 8, true}, Case{12, 257, true}, Case{12, -1, true}}) {
        then([&] {
            auto* dialog = dynamic_cast<WEditorResizeWorldWindow*>(manager.topModal());
            ASSERT_NE(dialog, nullptr);
            dialog->widthBox()->setValue(c.wide);
            dialog->heightBox()->setValue(c.deep);
            click(dialog, Point(dialog->width() - 110, dialog->height() - 20));
        });
        then([&] { closeTop(DialogResult::kOk); });      // the error box
        then([&] { closeTop(DialogResult::kCancel); });  // the dialog, still open
        EXPECT_FALSE(frame->resizeLevel());
        EXPECT_EQ(shownTitles, (std::vector<std::string>{"Error", "Resize Level"})) << c.wide << " x " << c.deep;
        shownTitles.clear();
        EXPECT_EQ(map.getBounds().x1, 2560);
        EXPECT_FALSE(frame->isModified()) << "Cancel changes nothing";
    }

    then([&] {
        auto* dialog = dynamic_cast<WEditorResizeWorldWindow*>(manager.topModal());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->widthBox()->getValue(), 10);
        EXPECT_EQ(dialog->heightBox()->getValue(), 10);
        dialog->widthBox()->setValue(12);
        dialog->heightBox()->setValue(8);
        click(dialog, Point(dialog->width() - 110, dialog->height() - 20));
    });
    ASSERT_TRUE(frame->resizeLevel());
    EXPECT_EQ(map.gridX1() - map.gridX0(), 12);
    EXPECT_EQ(map.gridZ1() - map.gridZ0(), 8);
    std::size_t i = 0;
    for (std::int32_t row = 0; row < 8; ++row)
        for (std::int32_t column = 0; column < 10; ++column)
            EXPECT_EQ(regionAt(column, row), kept[i++]) << column << ", " << row << " stays with its tiles";
    EXPECT_NE(regionAt(10, 0), nullptr);
    EXPECT_TRUE(frame->isModified()) << "a resize is work the undo stack cannot take back";
    EXPECT_EQ(path(), "missions/.mis*");
}

}  // namespace
