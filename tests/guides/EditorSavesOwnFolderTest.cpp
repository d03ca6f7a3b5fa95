// Every editor saves into the author's own folder in the guide's setup: an
// empty folder first on the search path, the starter data second. Each case
// opens its editor from the title menu, opens a file of the starter data
// where it has one, saves through the editor's own Save with the file dialog
// and finds the file written in the own folder, its folders made, reads it
// back and finds the editor's unsaved mark cleared. The refusal cases put a
// file in the own folder where a folder must go (the tests run as a user no
// permission stops) and read each failed write's box from the screen: the
// file, the folder and the system's reason; nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/WEditorMain.h"
#include "engine/file/RamFile.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/map/Tile.h"
#include "engine/stream/BIStream.h"
#include "game/world/World.h"
#include "main_menu/WMainMenu.h"
#include "platform/fs/Fs.h"
#include "platform/window/Window.h"
#include "script/editor/WTriggerMenu.h"
#include "sprite/WSpriteEditor.h"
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
/// What a saved file must hold, given its bytes and the starter file's: "" when it does.
using Check = std::string (*)(const std::string& saved, const std::string& starter);
/// Whether the editor on the screen shows no unsaved mark.
using MarkCleared = bool (*)(WWindow&);

/// The tile's first size byte typed into the tile tool's X box, as a person changes it.
void typeTileX(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const char* value) {
    script.then([&driver, &root, value] {
        auto* tool = findWindow<WTileMain>(root);
        driver.click(*tool->sizeBox(0));
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 6; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(value);
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(3);
}

/// The sprite's X bound typed into the sprite editor's box.
void typeSpriteX(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const char* value) {
    script.then([&driver, &root, value] {
        auto* editor = findWindow<WSpriteEditor>(root);
        driver.click(*editor->boundsBox(0));
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 6; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(value);
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(3);
}

void openSprite(ScriptWindow& s, ScreenDriver& d, WWindow& r) {
    openFromTitle(s, d, r, nullptr, platform::vk::kF1 + 3);
    chooseFromMenu(s, d, "File", "Open");
    nameAndPress(s, d, r, "skirmisher.spr", "Open");
}

void openTile(ScriptWindow& s, ScreenDriver& d, WWindow& r, const char* row) {
    openFromTitle(s, d, r, nullptr, platform::vk::kF1 + 4);
    clickRows(s, d, r, tileFiles, {row});
}

std::string sameAsStarter(const std::string& saved, const std::string& starter) {
    if (saved == starter) return std::string();
    std::size_t at = 0;
    while (at < saved.size() && at < starter.size() && saved[at] == starter[at]) ++at;
    return "differs from the file opened at byte " + std::to_string(at) + " of " + std::to_string(saved.size()) +
           " (the file opened has " + std::to_string(starter.size()) + ")";
}

/// The template's class header as the starter file's, and its display name: the
/// editor writes the rows it holds (not every row the generator wrote), so the
/// bytes differ beyond the header.
std::string sameTemplate(const std::string& saved, const std::string& starter) {
    const std::size_t header = starter.find("<esh>");
    if (header == std::string::npos || saved.compare(0, header, starter, 0, header) != 0) return "another class";
    return saved.find("Field Medicine") != std::string::npos ? std::string() : "the display name is lost";
}

/// The starter file with the one byte that holds the value typed changed to it.
std::string oneByteIs77(const std::string& saved, const std::string& starter) {
    if (saved.size() != starter.size()) return "a file of another length";
    std::string differing;
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i] != starter[i]) differing += std::to_string(static_cast<unsigned char>(saved[i])) + " ";
    return differing == "77 " ? std::string() : "the bytes changed: " + differing;
}

/// The starter tile with its X size 17: the one byte that holds it changed, the rest as read.
std::string tileWithX17(const std::string& saved, const std::string& starter) {
    if (saved.size() != starter.size()) return "a tile of another length";
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(saved.data(), static_cast<std::int32_t>(saved.size()));
    BIStream in(true, file.get());
    Tile tile;
    if (tile.read(in) < 0 || in.failed()) return "no tile";
    if (tile.size.x != 17) return "X is " + std::to_string(tile.size.x);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) differing += saved[i] != starter[i];
    return differing == 1 ? std::string() : std::to_string(differing) + " bytes differ";
}

bool levelMarkCleared(WWindow& root) {
    auto* editor = findWindow<WEditorMain>(root);
    return editor != nullptr && !editor->isModified() &&
           text(editor->pathText()->text()).find('*') == std::string::npos;
}
bool entityMarkCleared(WWindow& root) {
    auto* editor = findWindow<WEntityEditor>(root);
    return editor != nullptr && text(editor->pathText()->text()).find('*') == std::string::npos;
}
bool spriteMarkCleared(WWindow& root) {
    auto* editor = findWindow<WSpriteEditor>(root);
    return editor != nullptr && !editor->modified && text(editor->modifiedLabel()->text()).empty();
}
bool tileMarkCleared(WWindow& root) {
    auto* tool = findWindow<WTileMain>(root);
    return tool != nullptr && !tool->modified && text(tool->modifiedMarker()->text()).empty();
}

struct SaveCase {
    const char* name;
    Steps steps;                    ///< from the title menu to the save
    const char* typed;              ///< the name typed into the file dialog, or null: the file keeps its name
    const char* button;             ///< the file dialog's button, or else the File menu's entry
    const char* written;            ///< the file under the own folder
    const char* blocker;            ///< a file put in the own folder where a folder must go, or null
    const char* starter = nullptr;  ///< the starter file the saved one is read against
    Check check = nullptr;
    MarkCleared markCleared = nullptr;  ///< for the editors that show an unsaved mark
};

const SaveCase kCases[] = {
    {"levelEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         chooseFromMenu(s, d, "File", "Save As");
     },
     "mylevel", "Save", "missions/mylevel.mis", nullptr, nullptr, nullptr, levelMarkCleared},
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
     nullptr, "Save", "entities/items/books/fieldMedicine.ent", nullptr, "entities/items/books/fieldMedicine.ent",
     sameTemplate, entityMarkCleared},
    {"spriteEditor",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, nullptr, platform::vk::kF1 + 3);
         chooseFromMenu(s, d, "File", "Open");
         nameAndPress(s, d, r, "skirmisher.spr", "Open");
         chooseFromMenu(s, d, "File", "Save As");
     },
     "myskirmisher", "Save", "sprites/myskirmisher.spr", nullptr, "sprites/skirmisher.spr", sameAsStarter,
     spriteMarkCleared},
    // Plain Save writes the file opened from the starter data into the own folder.
    {"spriteEditorSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openSprite(s, d, r);
         typeSpriteX(s, d, r, "77");
         s.then([&r] { EXPECT_FALSE(spriteMarkCleared(r)) << "the change is marked"; });
     },
     nullptr, "Save", "sprites/skirmisher.spr", nullptr, "sprites/skirmisher.spr", oneByteIs77, spriteMarkCleared},
    {"tileTool",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openTile(s, d, r, "skirmish_wall_x");
         chooseFromMenu(s, d, "File", "Save As");
     },
     "mytile", "Save", "tiles/mytile.til", nullptr, "tiles/skirmish_wall_x.til", sameAsStarter, tileMarkCleared},
    {"tileToolSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openTile(s, d, r, "skirmish_stair");
         typeTileX(s, d, r, "17");
         s.then([&r] { EXPECT_FALSE(tileMarkCleared(r)) << "the change is marked"; });
     },
     nullptr, "Save", "tiles/skirmish_stair.til", nullptr, "tiles/skirmish_stair.til", tileWithX17, tileMarkCleared},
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
    bool markClearedAfterSave = false;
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
            if (c.markCleared != nullptr) script.then([&] { markClearedAfterSave = c.markCleared(root); });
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
        if (c.check != nullptr) {
            EXPECT_EQ(c.check(fileBytes(written), fileBytes(std::filesystem::path(QEL_STARTER_DATA) / c.starter)), "")
                << written;
        }
        if (c.markCleared != nullptr) {
            EXPECT_TRUE(markClearedAfterSave) << "the unsaved mark after the save";
        }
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

// ---- Refusals ----------------------------------------------------------------------------

/// The own folder of the case under way, and the boxes its failed writes showed.
std::filesystem::path refusedOwn;
std::vector<std::string> failedWrites;

/// Puts a file in the own folder where a folder must go.
void block(ScriptWindow& script, const char* relative) {
    script.then([relative] {
        std::filesystem::create_directories((refusedOwn / relative).parent_path());
        std::ofstream(refusedOwn / relative) << "in the way";
        platform::invalidateNameCache();
    });
}

/// The next box, its text kept, answered with the button.
void answerBox(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const char* what, const char* button,
               std::vector<std::string>* kept) {
    script.waitFor(what, [&root] { return findWindow<WMessageBox>(root) != nullptr; });
    script.then([&driver, &root, button, kept] {
        auto* box = findWindow<WMessageBox>(root);
        if (kept != nullptr) kept->push_back(boxText(*box));
        if (button != nullptr)
            driver.click(button);
        else
            driver.click(*box->buttons().front());
    });
    script.settle(3);
}

/// In the file dialog on top: the folder typed and entered, the dialog left open in it.
void enterFolder(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& folder) {
    script.waitFor("a file dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
    script.then([&driver, &root, folder] {
        auto* dialog = findWindow<WFileDialog>(root);
        driver.click(*dialog->nameBox());
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 60; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(folder);
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(3);
}

void expectFailedWrite(ScriptWindow& s, ScreenDriver& d, WWindow& r) {
    answerBox(s, d, r, "the failed write's box", nullptr, &failedWrites);
}

struct RefusedCase {
    const char* name;
    Steps steps;             ///< from the title menu through every refused write
    const char* blocker;     ///< the file in the way, named in each box
    std::size_t writes;      ///< the failed writes' boxes
    const char* notWritten;  ///< a file the own folder must not hold (the blocker stands where it would go)
};

const RefusedCase kRefused[] = {
    {"levelSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         block(s, "missions");
         chooseFromMenu(s, d, "File", "Save As");
         nameAndPress(s, d, r, "mylevel", "Save");
         expectFailedWrite(s, d, r);
     },
     "missions", 1, "missions/mylevel.mis"},
    {"campaignSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Campaign Editor", 0);
         block(s, "campaigns");
         chooseFromMenu(s, d, "File", "Save As");
         nameAndPress(s, d, r, "mycamp", "Save");
         expectFailedWrite(s, d, r);
     },
     "campaigns", 1, "campaigns/mycamp.cam"},
    {"spriteSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openSprite(s, d, r);
         typeSpriteX(s, d, r, "77");
         block(s, "sprites");
         chooseFromMenu(s, d, "File", "Save");
         expectFailedWrite(s, d, r);
     },
     "sprites", 1, "sprites/skirmisher.spr"},
    {"tileSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openTile(s, d, r, "skirmish_wall_x");
         typeTileX(s, d, r, "17");
         block(s, "tiles");
         chooseFromMenu(s, d, "File", "Save");
         expectFailedWrite(s, d, r);
         s.then([&r] { EXPECT_FALSE(tileMarkCleared(r)) << "nothing was saved"; });
     },
     "tiles", 1, "tiles/skirmish_wall_x.til"},
    // The tile tool's Save after an import that failed writes the tile as it was edited, or nothing.
    {"tileSaveAfterAFailedImport",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openTile(s, d, r, "skirmish_stair");
         typeTileX(s, d, r, "17");
         block(s, "tiles");
         s.then([&d] { d.click("Import Tile"); });
         s.settle(3);
         answerBox(s, d, r, "Save Changes?", "No", nullptr);
         nameAndPress(s, d, r, "renders/odd/odd.cfg", "Open");
         answerBox(s, d, r, "the import's refusal", nullptr, nullptr);
         s.then([&r] {
             auto* tool = findWindow<WTileMain>(r);
             EXPECT_EQ(text(tool->fileNameText()->text()), "tiles/skirmish_stair.til");
             EXPECT_EQ(tool->sizeBox(0)->getValue(), 17);
             EXPECT_EQ(text(tool->modifiedMarker()->text()), "M");
         });
         chooseFromMenu(s, d, "File", "Save");
         expectFailedWrite(s, d, r);
         s.then([&r] { EXPECT_FALSE(tileMarkCleared(r)) << "nothing was saved"; });
     },
     "tiles", 1, "tiles/skirmish_stair.til"},
    {"triggerSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         block(s, "editor/triggers");
         levelModeButton(s, d, "Triggers...");
         s.then([&d] { d.click("Save..."); });
         nameAndPress(s, d, r, "mytrig", "Save");
         expectFailedWrite(s, d, r);
     },
     "editor/triggers", 1, "editor/triggers/mytrig.trg"},
    {"speechSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         block(s, "editor/triggers");
         levelModeButton(s, d, "Speech...");
         s.then([&d] { d.click("Save"); });
         nameAndPress(s, d, r, "myspeech", "Save");
         expectFailedWrite(s, d, r);
     },
     "editor/triggers", 1, "editor/triggers/myspeech.spe"},
    {"entityUpdate",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Entity Editor", 0);
         chooseFromMenu(s, d, "File", "Update ...");
         answerBox(s, d, r, "the backup question", "Yes", nullptr);
         enterFolder(s, d, r, "entities/items/books");
         block(s, "entities/items");
         nameAndPress(s, d, r, "fieldMedicine.ent", "Open");
         expectFailedWrite(s, d, r);
     },
     "entities/items", 1, "entities/items/books/fieldMedicine.ent"},
    {"makePicture",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         chooseFromMenu(s, d, "File", "Open");
         nameAndPress(s, d, r, "outpost.mis", "Open");
         s.then([&r] {
             auto* editor = findWindow<WEditorMain>(r);
             EXPECT_EQ(text(editor->pathText()->text()), "missions/outpost.mis");
             EXPECT_GT(theWorld->map.getTileCount(), 1);
         });
         block(s, "missions");
         chooseFromMenu(s, d, "Tools", "Make picture");
         expectFailedWrite(s, d, r);
     },
     "missions", 1, "missions/outpost - 0000.jpg"},
    {"pngToZar",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         sweep::waitForTheTitleMenu(s, r);
         s.then([&d] { d.click("PNG To ZAR"); });
         enterFolder(s, d, r, "renders/tiles");
         block(s, "renders/tiles");
         nameAndPress(s, d, r, "floor.png", "Open");
         expectFailedWrite(s, d, r);
     },
     "renders/tiles", 1, "renders/tiles/floor.zar"},
    // Load Clip writes the clip again at once; Save Clip writes under a new name.
    {"clips",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         s.then([&d] { d.pressKey(platform::vk::kF1); });
         s.settle(5);
         block(s, "editor/clips");
         s.then([&d] { d.click("Load Clip"); });
         nameAndPress(s, d, r, "wall_corner.clp", "Open");
         expectFailedWrite(s, d, r);
         s.then([&d] { d.click("Save Clip"); });
         nameAndPress(s, d, r, "myclip", "Save");
         expectFailedWrite(s, d, r);
     },
     "editor/clips", 2, "editor/clips/wall_corner.clp"},
    {"tileSetSave",
     [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
         openFromTitle(s, d, r, "Level Editor", 0);
         s.then([&d] { d.pressKey(platform::vk::kF1 + 1); });
         s.settle(5);
         s.then([&d] { d.click("Load Tile Set"); });
         nameAndPress(s, d, r, "stone_walls.tse", "Open");
         block(s, "editor/tileSets");
         s.then([&d] { d.click("Save Tile Set"); });
         nameAndPress(s, d, r, "mine", "Save");
         expectFailedWrite(s, d, r);
     },
     "editor/tileSets", 1, "editor/tileSets/mine.tse"},
};

class EditorRefusesBlockedSave : public EditorSavesOwnFolder {};

TEST_P(EditorRefusesBlockedSave, eachWriterSaysWhyAndWritesNothing) {
    const RefusedCase& c = kRefused[GetParam()];
    refusedOwn = ownFolder();
    failedWrites.clear();
    // A tile configuration without its render, for the import that fails.
    std::filesystem::create_directories(ownFolder() / "renders/odd");
    std::ofstream(ownFolder() / "renders/odd/odd.cfg")
        << "bounding_box_size = {Integer3(8, 8, 8)}\nfoot_position = {Point(30, 40)}\n";
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) { c.steps(script, driver, windows); },
        {"-path", QEL_STARTER_DATA}, ownFolder().string());

    EXPECT_EQ(failure, "");
    EXPECT_EQ(failedWrites.size(), c.writes);
    for (const std::string& shown : failedWrites) {
        EXPECT_NE(shown.find("Failed write!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("mymod/" + std::string(c.blocker) + ": Not a directory"), std::string::npos)
            << "the folder and the reason: " << shown;
    }
    EXPECT_EQ(fileBytes(ownFolder() / c.blocker), "in the way");
    EXPECT_FALSE(std::filesystem::exists(ownFolder() / c.notWritten));
}

INSTANTIATE_TEST_SUITE_P(Writers, EditorRefusesBlockedSave, testing::Range<std::size_t>(0, std::size(kRefused)),
                         [](const testing::TestParamInfo<std::size_t>& info) { return kRefused[info.param].name; });

}  // namespace
