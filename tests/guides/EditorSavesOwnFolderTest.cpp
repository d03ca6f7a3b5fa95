// Every editor saves into the author's own folder in the guide's setup: an
// empty folder first on the search path, the starter data second. Each case
// opens its editor from the title menu, opens a file of the starter data
// where it has one, saves through the editor's own Save with the file dialog
// and finds the file written in the own folder, its folders made. One case
// puts a file where a folder must go and reads the failed save's box from
// the screen: the file, the folder and the system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/WEditorMain.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "main_menu/WMainMenu.h"
#include "platform/fs/Fs.h"
#include "platform/window/Window.h"
#include "script/editor/WTriggerMenu.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"
#include "tile/WTileMain.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// In the file dialog on top: the name typed over what its box held, then the button.
void nameAndPress(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& name,
                  const std::string& button) {
    script.waitFor("a file dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
    script.then([&driver, &root, name] {
        auto* dialog = findWindow<WFileDialog>(root);
        driver.click(*dialog->nameBox());
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 60; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(name);
    });
    script.settle(2);
    script.then([&driver, &root, button] {
        if (auto* dialog = findWindow<WFileDialog>(root))
            if (WWindow* pressed = guidrive::findControl(*dialog, button)) driver.click(*pressed);
    });
    script.waitFor("the file dialog to close", [&root] { return findWindow<WFileDialog>(root) == nullptr; });
    script.settle(3);
}

/// A button's menu, then its entry.
void chooseFromMenu(ScriptWindow& script, ScreenDriver& driver, const std::string& menu, const std::string& entry) {
    script.then([&driver, menu] { driver.click(menu); });
    script.settle(3);
    script.then([&driver, entry] { driver.click(entry); });
    script.settle(2);
}

/// The rows of the list, one after another, each clicked as it shows.
void clickRows(ScriptWindow& script, ScreenDriver& driver, WWindow& root, WListBox* (*list)(WWindow&),
               std::initializer_list<const char*> rows) {
    for (const char* row : rows) {
        const std::string name = row;
        script.waitFor("the row " + name, [&driver, &root, list, name] {
            WListBox* box = list(root);
            WWindow* found = box != nullptr ? guidrive::findControl(*box, name) : nullptr;
            if (found == nullptr) return false;
            driver.click(*found);
            return true;
        });
        script.settle(3);
    }
}

WListBox* entityFiles(WWindow& root) {
    auto* editor = findWindow<WEntityEditor>(root);
    return editor != nullptr ? editor->fileList() : nullptr;
}

WListBox* tileFiles(WWindow& root) {
    auto* tool = findWindow<WTileMain>(root);
    return tool != nullptr ? tool->fileList() : nullptr;
}

void openFromTitle(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const char* row, std::uint8_t key) {
    sweep::waitForTheTitleMenu(script, root);
    script.then([&driver, row, key] {
        if (row != nullptr)
            driver.click(row);
        else
            driver.pressKey(key);
    });
    script.waitFor("the editor", [&root] {
        return findWindow<WMainMenu>(root) == nullptr || findWindow<WEntityEditor>(root) != nullptr;
    });
    script.settle(10);
}

/// Level mode's button of the level editor, then the window it opens.
void levelModeButton(ScriptWindow& script, ScreenDriver& driver, const char* button) {
    script.then([&driver] { driver.pressKey(platform::vk::kF1 + 6); });
    script.settle(5);
    script.then([&driver, button] { driver.click(button); });
    script.settle(5);
}

using Steps = void (*)(ScriptWindow&, ScreenDriver&, WWindow&);

struct SaveCase {
    const char* name;
    Steps steps;          ///< from the title menu to the save
    const char* typed;    ///< the name typed into the file dialog, or null: the file keeps its name
    const char* button;   ///< the file dialog's button, or else the File menu's entry
    const char* written;  ///< the file under the own folder
    const char* blocker;  ///< a file put in the own folder where a folder must go, or null
};

const SaveCase kCases[] = {
    {"levelEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         chooseFromMenu(s, d, "File", "Save As");
     },
     "mylevel", "Save", "missions/mylevel.mis", nullptr},
    {"campaignEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Campaign Editor", 0);
         chooseFromMenu(s, d, "File", "Save As");
     },
     "mycamp", "Save", "campaigns/mycamp.cam", nullptr},
    {"entityEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Entity Editor", 0);
         clickRows(s, d, r, entityFiles, {"items", "books", "fieldMedicine"});
     },
     nullptr, "Save", "entities/items/books/fieldMedicine.ent", nullptr},
    {"spriteEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, nullptr, platform::vk::kF1 + 3);
         chooseFromMenu(s, d, "File", "Open");
         nameAndPress(s, d, r, "skirmisher.spr", "Open");
         chooseFromMenu(s, d, "File", "Save As");
     },
     "myskirmisher", "Save", "sprites/myskirmisher.spr", nullptr},
    {"tileTool",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, nullptr, platform::vk::kF1 + 4);
         clickRows(s, d, r, tileFiles, {"skirmish_wall_x"});
         chooseFromMenu(s, d, "File", "Save As");
     },
     "mytile", "Save", "tiles/mytile.til", nullptr},
    {"triggerEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         levelModeButton(s, d, "Triggers...");
         s.then([&d] { d.click("Save..."); });
     },
     "mytrig", "Save", "editor/triggers/mytrig.trg", nullptr},
    {"speechSetup",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         levelModeButton(s, d, "Speech...");
         s.then([&d] { d.click("Save"); });
     },
     "myspeech", "Save", "editor/triggers/myspeech.spe", nullptr},
    // A file lies where the template's folder must be made: nothing is written, and the box says why.
    {"entityEditorBlocked",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Entity Editor", 0);
         clickRows(s, d, r, entityFiles, {"items", "books", "fieldMedicine"});
     },
     nullptr, "Save", "entities/items/books/fieldMedicine.ent", "entities/items"},
};

class EditorSavesOwnFolder : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {
protected:
    EditorSavesOwnFolder() { std::filesystem::create_directories(ownFolder()); }
    std::filesystem::path ownFolder() const { return drive.path() / "mymod"; }
};

/// The message box's text as the screen shows it, its lines joined.
std::string boxText(WMessageBox& box) {
    std::string lines;
    for (const MarkupLine& line : box.messageText()->markup().lines()) lines += text(line.text) + " ";
    for (std::size_t open = lines.find('<'); open != std::string::npos; open = lines.find('<')) {
        const std::size_t close = lines.find('>', open);
        if (close == std::string::npos) break;
        lines.erase(open, close - open + 1);
    }
    return lines;
}

TEST_P(EditorSavesOwnFolder, theEditorsSaveWritesIntoTheOwnFolderOrSaysWhy) {
    const SaveCase& c = kCases[GetParam()];
    const std::filesystem::path written = ownFolder() / c.written;
    std::string shownBox;
    const std::string own = ownFolder().string();
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            c.steps(script, driver, root);
            if (c.blocker != nullptr) {
                // Put there after the file was opened from the starter data, before the save.
                script.then([&] {
                    std::filesystem::create_directories((ownFolder() / c.blocker).parent_path());
                    std::ofstream(ownFolder() / c.blocker) << "in the way";
                    platform::invalidateNameCache();
                });
            }
            if (c.typed != nullptr)
                nameAndPress(script, driver, root, c.typed, c.button);
            else
                chooseFromMenu(script, driver, "File", c.button);
            if (c.blocker != nullptr) {
                script.waitFor("the failed save's box", [&root] { return findWindow<WMessageBox>(root) != nullptr; });
                script.then([&] {
                    auto* box = findWindow<WMessageBox>(root);
                    shownBox = boxText(*box);
                    driver.click(*box->buttons().front());
                });
                script.settle(3);
            }
        },
        {"-path", QEL_STARTER_DATA}, own);

    EXPECT_EQ(failure, "");
    if (c.blocker == nullptr) {
        EXPECT_TRUE(std::filesystem::is_regular_file(written)) << written;
        EXPECT_FALSE(fileBytes(written).empty()) << written;
        return;
    }
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_NE(shownBox.find("Failed write!"), std::string::npos) << shownBox;
    EXPECT_NE(shownBox.find(c.written), std::string::npos) << "the file: " << shownBox;
    EXPECT_NE(shownBox.find("mymod/" + std::string(c.blocker) + ": Not a directory"), std::string::npos)
        << "the folder and the reason: " << shownBox;
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorSavesOwnFolder, testing::Range<std::size_t>(0, std::size(kCases)),
                         [](const testing::TestParamInfo<std::size_t>& info) { return kCases[info.param].name; });

}  // namespace
