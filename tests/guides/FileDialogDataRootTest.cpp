// The file dialog with the data outside drive C, as an installed tree or a
// QEL_DRIVE_C set elsewhere leaves it: the guide's own setup (an empty
// folder of the author's first, the starter data second), both off drive C. The
// level editor's Open starts in missions/; Up, the root button and a typed
// "/" lead to the root, and from there the data tree is entered again by a
// double click and by a typed name, relative names typed anywhere included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/WEditorMain.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"
#include "tests/support/TempDir.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

/// Where the dialog stands and what it lists, as the author reads it.
struct Seen {
    std::string folder;
    std::vector<std::string> rows;
    bool has(const std::string& row) const { return std::find(rows.begin(), rows.end(), row) != rows.end(); }
};

Seen seen(WWindow& root) {
    Seen out;
    auto* dialog = findWindow<WFileDialog>(root);
    if (dialog == nullptr) return out;
    out.folder = text(dialog->folderLabel()->text());
    for (WListItem* item : dialog->listBox()->items())
        if (auto* row = dynamic_cast<WStdItem*>(item)) out.rows.push_back(text(row->itemText()));
    return out;
}

/// In the dialog's name box, clicked: what it held rubbed out, the text typed, Enter.
void typeAndEnter(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& typed) {
    script.then([&driver, &root, typed] {
        auto* dialog = findWindow<WFileDialog>(root);
        if (dialog == nullptr) return;
        driver.click(*dialog->nameBox());
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 60; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(typed);
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(3);
}

void note(ScriptWindow& script, WWindow& root, Seen& into) {
    script.then([&root, &into] { into = seen(root); });
}

class FileDialogDataRoot : public sweep::SweepFixture {
protected:
    FileDialogDataRoot() { std::filesystem::create_directories(ownFolder()); }
    std::filesystem::path ownFolder() const { return elsewhere.path() / "mymod"; }
    /// A folder off drive C, where the author keeps the own folder.
    testsupport::TempDir elsewhere;
};

TEST_F(FileDialogDataRoot, upRootAndSlashLeadBackIntoTheDataTreeByAClickAndByTyping) {
    Seen start, up, tilesByClick, missionsTyped, slashRoot, tilesTyped, fromAssault;
    std::string typedAtOpen;
    std::string opened;
    const std::string own = ownFolder().string();
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.click("Level Editor"); });
            script.waitFor("the level editor", [&root] { return findWindow<WEditorMain>(root) != nullptr; });
            script.settle(10);
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'O'); });
            script.waitFor("the Open dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
            script.settle(2);
            // The name box takes the keys as the dialog opens, over the name it offers.
            script.then([&driver] { driver.type("x"); });
            script.settle(2);
            script.then([&root, &typedAtOpen] {
                if (auto* dialog = findWindow<WFileDialog>(root)) typedAtOpen = text(dialog->nameBox()->text());
            });
            note(script, root, start);
            script.then([&driver, &root] {
                if (auto* dialog = findWindow<WFileDialog>(root)) driver.click(*dialog->upButton());
            });
            script.settle(3);
            note(script, root, up);
            script.then([&driver, &root] {
                if (auto* dialog = findWindow<WFileDialog>(root))
                    if (WWindow* row = guidrive::findControl(*dialog->listBox(), "tiles")) driver.doubleClick(*row);
            });
            script.settle(3);
            note(script, root, tilesByClick);
            script.then([&driver, &root] {
                if (auto* dialog = findWindow<WFileDialog>(root)) driver.click(*dialog->rootButton());
            });
            script.settle(3);
            typeAndEnter(script, driver, root, "campaigns/missions");
            note(script, root, missionsTyped);
            typeAndEnter(script, driver, root, "/");
            note(script, root, slashRoot);
            typeAndEnter(script, driver, root, "tiles");
            note(script, root, tilesTyped);
            // A relative path of the data typed from another data folder climbs and enters again.
            typeAndEnter(script, driver, root, "/");
            typeAndEnter(script, driver, root, "missions/assault");
            note(script, root, fromAssault);
            typeAndEnter(script, driver, root, "../../campaigns/missions/qel/ferry.mis");
            script.waitFor("the Open dialog to close", [&root] { return findWindow<WFileDialog>(root) == nullptr; });
            script.settle(5);
            script.then([&root, &opened] {
                if (auto* frame = findWindow<WEditorMain>(root)) opened = text(frame->missionPath);
            });
        },
        {"-path", QEL_STARTER_DATA}, own);

    EXPECT_EQ(failure, "");
    EXPECT_EQ(typedAtOpen, "x") << "the name box took the key at once, over the offered name";
    EXPECT_EQ(start.folder, "missions");
    EXPECT_EQ(up.folder, "root");
    EXPECT_TRUE(up.has("C:")) << testing::PrintToString(up.rows);
    EXPECT_TRUE(up.has("tiles") && up.has("campaigns") && up.has("missions"))
        << "the root lists the data tree beside the drives: " << testing::PrintToString(up.rows);
    EXPECT_EQ(tilesByClick.folder, "tiles");
    EXPECT_TRUE(tilesByClick.has("walls")) << testing::PrintToString(tilesByClick.rows);
    EXPECT_EQ(missionsTyped.folder, "missions");
    EXPECT_TRUE(missionsTyped.has("qel")) << testing::PrintToString(missionsTyped.rows);
    EXPECT_EQ(slashRoot.folder, "root");
    EXPECT_EQ(tilesTyped.folder, "tiles");
    EXPECT_EQ(fromAssault.folder, "assault");
    EXPECT_TRUE(fromAssault.has("uphill battle.mis")) << testing::PrintToString(fromAssault.rows);
    EXPECT_EQ(opened, "campaigns/missions/qel/ferry.mis");
}

}  // namespace
