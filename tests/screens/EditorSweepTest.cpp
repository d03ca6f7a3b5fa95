// The editors at each screen size, each opened from the title menu as a
// person opens it (its row or its key): the level editor, the campaign
// editor, the entity editor, the sprite editor and the tile tool, their
// frames first, then their menus and the dialogs those open; and the entity
// editor's folder chooser and the character windows it opens on a character.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "common/WQELButton.h"
#include "common/WTabGroup.h"
#include "editor/WEditorMain.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/WCharacter.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// What a script does once the editor's frame is checked.
using Deeper = void (*)(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                        const std::string& at);

/// Clicks the window found then, noting a miss when there is none or it takes no click.
void clickFound(ScriptWindow& script, ScreenDriver& driver, Findings& findings, const std::string& screen,
                std::function<WWindow*()> find) {
    // The search runs inside the step and not while the script is being put together, because the
    // control may belong to a window that an earlier step has yet to open. The step keeps its own
    // copies of screen and find, while driver and findings are held by reference and must outlive
    // the script.
    script.then([&driver, &findings, screen, find] {
        WWindow* found = find();
        if (found == nullptr || !driver.click(*found)) {
            std::string why = found == nullptr ? std::string("no such control") : guicheck::windowPath(*found);
            if (found != nullptr) {
                // For a control that exists but refuses the click, the report also names the
                // window that would take a click at its centre. A covered button then reads as its
                // own path, "takes no click;", and the path of whatever lies over it, or "nothing"
                // when no window is there.
                WWindow* taker = guicheck::windowTakingClickAt(*found->getRoot(), guidrive::centreOnScreen(*found));
                why += " takes no click; " +
                       (taker != nullptr ? guicheck::windowPath(*taker) : std::string("nothing")) + " takes it";
            }
            findings.missed(screen, why);
        }
    });
}

void checkAfter(ScriptWindow& script, Findings& findings, WWindow& root, const std::string& name, int frames) {
    // The frames pass before the check, so that a window opened or changed by the step before has
    // had time to be laid out. The name is copied into the step because callers pass temporaries
    // built from several strings.
    script.settle(frames);
    script.then([&findings, &root, name] { findings.check(name, root); });
}

/// The level editor: each mode's tool window from the mode bar, the entity
/// list, each menu of the top bar, the file dialog and the undo options.
void levelEditorDeeper(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                       const std::string& at) {
    // Each label is both the button to find in the mode bar and part of the name under which the
    // check is recorded. The list ends on Zone, so that is the mode left open when the loop is
    // done.
    for (const char* mode : {"Select", "Tile", "Entity", "Entity Edit", "Auto Group", "Man Group", "Level", "Zone"}) {
        const std::string label = mode;
        clickFound(script, driver, findings, std::string("level editor, ") + mode + " mode", [&root, label] {
            // The mode bar: a group box of the editor's own.
            auto* editorMain = findWindow<WEditorMain>(root);
            for (WWindow* child = editorMain != nullptr ? editorMain->firstChild() : nullptr; child != nullptr;
                 child = child->next()) {
                // Only group boxes directly under the editor are searched, so a control with the
                // same label elsewhere in the window is not picked by mistake. With no editor open
                // the loop has no child to visit and the lookup ends in null, which clickFound
                // reports as "no such control".
                if (dynamic_cast<WGroupBox*>(child) == nullptr) continue;
                if (WWindow* found = guidrive::findControl(*child, label)) return found;
            }
            // The cast is needed because the lambda's return type is deduced: the other return
            // gives a WWindow*, and a bare nullptr would deduce a different type and fail to
            // compile.
            return static_cast<WWindow*>(nullptr);
        });
        checkAfter(script, findings, root, std::string("level editor, ") + mode + " mode" + at, 5);
    }
    // The level tool window's dialogs, with the Level mode open again.
    clickFound(script, driver, findings, "level editor, Level mode", [&root] {
        // The same mode bar search as in the loop above, repeated because that loop left the
        // editor in Zone mode and the buttons clicked next belong to the Level tool window.
        auto* editorMain = findWindow<WEditorMain>(root);
        for (WWindow* child = editorMain != nullptr ? editorMain->firstChild() : nullptr; child != nullptr;
             child = child->next()) {
            if (dynamic_cast<WGroupBox*>(child) == nullptr) continue;
            if (WWindow* found = guidrive::findControl(*child, "Level")) return found;
        }
        return static_cast<WWindow*>(nullptr);
    });
    script.settle(5);
    for (const char* button : {"Minimap...", "Team...", "Player...", "Speech File...", "Speech...", "Triggers..."}) {
        // The step needs a string of its own, since button changes with each turn of the loop
        // while the steps that use the label are kept for later.
        const std::string label = button;
        script.then([&driver, &findings, label] {
            if (!driver.click(label)) findings.missed("level editor", "its " + label + " takes no click");
        });
        // A dialog counts as open once the window that takes input is no longer the root. Checking
        // sooner would measure the editor without its dialog.
        script.waitFor(label + " to open", [&root] { return &guicheck::inputScope(root) != &root; });
        checkAfter(script, findings, root, "level editor, " + label + at, 3);
        script.then([&driver] {
            // The labels are tried in order and the first that takes a click ends the step, so a
            // dialog with both Cancel and OK is left by Cancel and its changes are not confirmed.
            // Escape is sent only when none of the five takes a click.
            for (const char* close : {"Cancel", "Close", "Done", "OK", "Ok"}) {
                if (driver.click(close)) return;
            }
            driver.pressKey(platform::vk::kEscape);
        });
        script.settle(5);
    }
    for (const char* menu : {"File", "Edit", "View", "Tools"}) {
        const std::string title = menu;
        script.then([&driver, &findings, title] {
            if (!driver.click(title)) findings.missed("level editor", "its " + title + " menu takes no click");
        });
        checkAfter(script, findings, root, "level editor, " + title + " menu" + at, 3);
        // Escape puts the open menu away before the next title is clicked, so each menu is checked
        // on its own.
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.settle(2);
    }
    // std::pair deduces const char* for both members, so the two pairs have one type although
    // their strings differ in length; the braced list of the loop needs that. The strings are then
    // copied into title and entry for the steps to capture.
    for (const auto& [menu, item] : {std::pair{"File", "Open"}, std::pair{"Edit", "Undo Options ..."}}) {
        const std::string title = menu, entry = item;
        // The result of this click is not looked at: the loop above has already recorded whether
        // File and Edit take a click, and a menu that stays shut shows up in the next step as an
        // entry that takes no click.
        script.then([&driver, title] { driver.click(title); });
        script.settle(3);
        script.then([&driver, &findings, entry] {
            if (!driver.click(entry)) findings.missed("level editor", "its menu entry " + entry + " takes no click");
        });
        script.waitFor(entry + " to open", [&root] { return &guicheck::inputScope(root) != &root; });
        checkAfter(script, findings, root, "level editor, " + entry + at, 3);
        script.then([&driver, &findings, entry] {
            if (!driver.click("Cancel")) findings.missed("level editor, " + entry, "its Cancel takes no click");
        });
        script.settle(3);
    }
    // Function key codes follow one another, so kF1 + 3 is F4 and the chord sent is Ctrl+F4. The
    // entity list is opened by this key alone, with no menu entry or button clicked for it.
    script.then([&driver] { driver.pressChord(platform::vk::kControl, platform::vk::kF1 + 3); });
    checkAfter(script, findings, root, "level editor, entity list" + at, 5);
}

/// A dialog an editor opens from one of its menus (or from a button when the
/// entry is null), as a person opens it.
struct MenuDialog {
    // The label clicked first: a menu's title, or the button itself when entry is null.
    const char* menu;
    const char* entry;
};

/// Each menu opened and checked, then each dialog opened through its menu,
/// checked and closed by its own Cancel (or Close, Done, OK; Escape failing
/// those) until the editor takes input again.
void menusAndDialogs(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                     const std::string& editor, const std::string& at, std::initializer_list<const char*> menus,
                     std::initializer_list<MenuDialog> dialogs) {
    // The editor's own input scope: the root, or the entity editor when it runs modally.
    auto editorScope = std::make_shared<WWindow*>(nullptr);
    // The scope is read in a step, when the editor is already open, and kept behind a shared
    // pointer because the later steps still need it after this function has returned. Comparing
    // with the root instead would go wrong for an editor that runs modally: the scope would differ
    // from the root from the start, and every dialog would seem open at once.
    script.then([&root, editorScope] { *editorScope = &guicheck::inputScope(root); });
    for (const char* menu : menus) {
        const std::string title = menu;
        script.then([&driver, &findings, editor, title] {
            if (!driver.click(title)) findings.missed(editor, "its " + title + " menu takes no click");
        });
        checkAfter(script, findings, root, editor + ", " + title + " menu" + at, 3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.settle(2);
    }
    // Each dialog starts again from its menu. The pair File and Open, for instance, becomes: click
    // File, wait 3 frames, click Open, wait for the input scope to change, check, then close until
    // the scope is back. A dialog left open would hide the next one's opening, as the scope would
    // already differ.
    for (const MenuDialog& dialog : dialogs) {
        const std::string title = dialog.menu;
        // A null entry becomes an empty string here, since building a std::string from a null
        // pointer is undefined. From this point on, empty means that the dialog has a button and
        // no menu.
        const std::string entry = dialog.entry != nullptr ? dialog.entry : "";
        // The name used in reports and waits: "campaign editor, Open" for a menu entry, "entity
        // editor, Change Dir" for a button, which has no entry to show.
        const std::string name = editor + ", " + (entry.empty() ? title : entry);
        script.then([&driver, &findings, editor, title, entry] {
            if (!driver.click(title))
                findings.missed(editor, "its " + title + (entry.empty() ? " button" : " menu") + " takes no click");
        });
        // A button opens its dialog with the first click. A menu needs a few frames to appear
        // before its entry can be clicked.
        if (!entry.empty()) {
            script.settle(3);
            script.then([&driver, &findings, editor, entry] {
                if (!driver.click(entry)) findings.missed(editor, "its menu entry " + entry + " takes no click");
            });
        }
        script.waitFor(name + " to open", [&root, editorScope] { return &guicheck::inputScope(root) != *editorScope; });
        checkAfter(script, findings, root, name + at, 3);
        // The condition does the closing itself: each time it is asked, it first looks whether the
        // editor has its input back, and if not makes one attempt and answers false. This also
        // copes with a dialog that raises another on closing, as the next round deals with
        // whatever is on top then.
        script.waitFor(
            name + " to close",
            [&driver, &root, editorScope] {
                if (&guicheck::inputScope(root) == *editorScope) return true;
                // Cancel comes first so that nothing is saved or imported where it can be avoided.
                // No stands last and is reached only when none of the other labels takes a click.
                for (const char* close : {"Cancel", "Close", "Done", "OK", "Ok", "No"}) {
                    if (driver.click(close)) return false;
                }
                driver.pressKey(platform::vk::kEscape);
                return false;
            },
            30);
        script.settle(3);
    }
}

void campaignEditorDeeper(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                          const std::string& at) {
    // View is opened and checked as a menu only; none of the dialogs listed is reached through it.
    menusAndDialogs(script, driver, findings, root, "campaign editor", at, {"File", "Edit", "View", "Tools"},
                    {{"File", "Open"},
                     {"File", "Save As"},
                     {"Edit", "Undo Options ..."},
                     {"Tools", "Import Image"},
                     {"Tools", "Import Data"},
                     {"Tools", "Import Core"}});
}

void entityEditorDeeper(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                        const std::string& at) {
    // Change Dir has a null entry, so it is clicked as a button of the editor and its dialog is
    // awaited straight away.
    menusAndDialogs(script, driver, findings, root, "entity editor", at, {"File", "Edit", "View"},
                    {{"File", "Open"},
                     {"File", "Print ..."},
                     {"File", "Update ..."},
                     {"File", "Open Chr"},
                     {"Edit", "Undo Options ..."},
                     {"Change Dir", nullptr}});
}

void spriteEditorDeeper(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                        const std::string& at) {
    menusAndDialogs(script, driver, findings, root, "sprite editor", at, {"File", "Animations", "Sequences"},
                    {{"File", "Open"},
                     {"File", "Save As"},
                     {"Animations", "Import Animation"},
                     {"Animations", "Import Single Frame"},
                     {"Animations", "Import Sprite Cfg"},
                     {"Animations", "Dir of Single frame sprites"},
                     {"Sequences", "Find Sequence"}});
}

/// Clicks the entity editor's list row of the template, noting a miss when it shows none.
void clickListedTemplate(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                         const std::string& name) {
    // The search starts at the editor's file list and not at the root, so the same text shown
    // elsewhere in the editor cannot be clicked in place of the row. A missing editor, a missing
    // row and a refused click are all recorded as the same miss.
    script.then([&driver, &findings, &root, name] {
        auto* editor = findWindow<WEntityEditor>(root);
        WWindow* row = editor != nullptr ? guidrive::findControl(*editor->fileList(), name) : nullptr;
        if (row == nullptr || !driver.click(*row)) findings.missed("entity editor", "no listed " + name + " to click");
    });
    script.waitFor(name + " in the editor", [&root] {
        auto* editor = findWindow<WEntityEditor>(root);
        return editor != nullptr && editor->currentEntity() != nullptr;
    });
    script.settle(5);
}

/// The entity editor's character windows: its folder chooser led to the
/// characters, a character opened from the list, and each of the character
/// window's modes from the buttons and the Edit menu, with the tabs of the
/// review and the boxes and lists of the creation; each closed by its Cancel.
void entityEditorCharacters(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                            const std::string& at) {
    const std::string editor = "entity editor";
    auto editorScope = std::make_shared<WWindow*>(nullptr);
    // Taken before the chooser is first opened, this is the scope that later waits compare with: a
    // different scope means the chooser is open, the same one means it has closed.
    script.then([&root, editorScope] { *editorScope = &guicheck::inputScope(root); });
    // The folder chooser: the characters' folder opened with a double click, then Open.
    clickFound(script, driver, findings, editor + ", Change Dir", [&root]() -> WWindow* {
        auto* entityEditor = findWindow<WEntityEditor>(root);
        return entityEditor != nullptr ? entityEditor->changeDirButton() : nullptr;
    });
    script.waitFor("the folder chooser to open",
                   [&root, editorScope] { return &guicheck::inputScope(root) != *editorScope; });
    checkAfter(script, findings, root, editor + ", the folder chooser" + at, 3);
    script.then([&driver, &findings, &root] {
        // The row is looked up within the window that has the input, which is the chooser at this
        // point, so a match in the editor behind it is not considered.
        WWindow* row = guidrive::findControl(guicheck::inputScope(root), "characters");
        if (row == nullptr || !driver.doubleClick(*row))
            findings.missed("entity editor, the folder chooser", "no characters folder to open");
    });
    checkAfter(script, findings, root, editor + ", the folder chooser in the characters" + at, 3);
    script.then([&driver, &findings] {
        if (!driver.click("Open")) findings.missed("entity editor, the folder chooser", "its Open takes no click");
    });
    script.waitFor(
        "the folder chooser to close after Open",
        [&root, editorScope] { return &guicheck::inputScope(root) == *editorScope; }, 30);
    script.settle(3);
    // The chooser again, in the characters: a path to another folder typed and entered, then Open.
    clickFound(script, driver, findings, editor + ", Change Dir", [&root]() -> WWindow* {
        auto* entityEditor = findWindow<WEntityEditor>(root);
        return entityEditor != nullptr ? entityEditor->changeDirButton() : nullptr;
    });
    script.waitFor("the folder chooser to open again",
                   [&root, editorScope] { return &guicheck::inputScope(root) != *editorScope; });
    script.then([&driver, &findings, &root] {
        // The cast fails when the window on top is not a file dialog, and the step then stops
        // after noting the miss, so that the path is not typed into some other window.
        auto* chooser = dynamic_cast<WFileDialog*>(&guicheck::inputScope(root));
        if (chooser == nullptr || !driver.click(*chooser->nameBox())) {
            findings.missed("entity editor, the folder chooser", "its name box takes no click");
            return;
        }
        // The chooser stands in the characters folder, so the typed path goes one level up and
        // then down into premades beside it. Return enters the path, and the Open click in a later
        // step confirms the folder.
        driver.type("../premades");
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(3);
    script.then([&driver, &findings] {
        if (!driver.click("Open")) findings.missed("entity editor, the folder chooser", "its Open takes no click");
    });
    script.waitFor(
        "the folder chooser to close after a typed folder and Open",
        [&root, editorScope] { return &guicheck::inputScope(root) == *editorScope; }, 30);
    // Finding Wren in the list also proves the typed path: had the editor not moved to the other
    // folder, the row would be missing and recorded as a miss.
    clickListedTemplate(script, driver, findings, root, "Wren");
    script.then([&driver, &findings] {
        if (!driver.click("Change Dir")) findings.missed("entity editor", "its Change Dir takes no click");
    });
    script.waitFor("the folder chooser to open a third time",
                   [&root, editorScope] { return &guicheck::inputScope(root) != *editorScope; });
    script.then([&driver, &findings, &root] {
        auto* chooser = dynamic_cast<WFileDialog*>(&guicheck::inputScope(root));
        // This time the way back is by the up button: from premades to its parent, where the
        // characters folder is listed again for the double click that follows.
        WWindow* up = chooser != nullptr ? static_cast<WWindow*>(chooser->upButton()) : nullptr;
        if (up == nullptr || !driver.click(*up))
            findings.missed("entity editor, the folder chooser", "its up takes no click");
    });
    script.settle(3);
    script.then([&driver, &findings, &root] {
        WWindow* row = guidrive::findControl(guicheck::inputScope(root), "characters");
        if (row == nullptr || !driver.doubleClick(*row))
            findings.missed("entity editor, the folder chooser", "no characters folder to open");
    });
    script.settle(3);
    // A refused click is not noted here, but the wait that follows would then fail, because the
    // chooser would keep the input.
    script.then([&driver] { driver.click("Open"); });
    script.waitFor(
        "the folder chooser to close in the characters",
        [&root, editorScope] { return &guicheck::inputScope(root) == *editorScope; }, 30);
    // The character opened here is the one the modes below work on, so the folder has to be the
    // characters' again by now.
    clickListedTemplate(script, driver, findings, root, "Human");
    checkAfter(script, findings, root, editor + ", a character" + at, 3);

    struct Mode {
        const char* name;
        const char* button;  ///< the editor's button, or null for the Edit menu's entry
        // The entry of the Edit menu, or null when a button opens the mode. In each row of the
        // table exactly one of button and entry is set.
        const char* entry;
        // True where the window offers the name and race buttons to try, false where its tabs are
        // clicked instead.
        bool creating;
    };
    const Mode modes[] = {
        {"Make", "Make", nullptr, true},
        {"Level", "Level", nullptr, false},
        {"Edit Stat/Trait", nullptr, "Edit Character Stat/Trait ...", true},
        {"Edit Skill/Perk", nullptr, "Edit Character Skill/Perk ...", false},
        {"Cheat Stat/Trait", nullptr, "Cheat Character Stat/Trait ...", true},
        {"Cheat Skill/Perk", nullptr, "Cheat Character Skill/Perk ...", false},
    };
    for (const Mode& mode : modes) {
        const std::string name = editor + ", the character window, " + mode.name;
        // Without a button of its own, a mode is reached through the Edit menu. "Cheat Skill/Perk"
        // thus clicks Edit and then "Cheat Character Skill/Perk ...", while "Make" clicks Make and
        // has an empty entry, so its second click is skipped.
        const std::string button = mode.button != nullptr ? mode.button : "Edit";
        const std::string entry = mode.entry != nullptr ? mode.entry : "";
        script.then([&driver, &findings, name, button] {
            if (!driver.click(button)) findings.missed(name, "its " + button + " takes no click");
        });
        if (!entry.empty()) {
            script.settle(3);
            script.then([&driver, &findings, name, entry] {
                if (!driver.click(entry)) findings.missed(name, "its menu entry takes no click");
            });
        }
        // The window is looked for by type, so one left over from the previous mode would satisfy
        // this at once. That is why each round ends by waiting until no character window is found.
        script.waitFor(name + " to open", [&root] { return findWindow<WCharacter>(root) != nullptr; });
        checkAfter(script, findings, root, name + at, 5);
        if (mode.creating) {
            // The name box and the race list, each closed by its Cancel.
            for (const char* part : {"name", "race"}) {
                const std::string what = part;
                script.then([&driver, &findings, &root, name, what] {
                    auto* sheet = findWindow<WCharacter>(root);
                    // The casts give both buttons the common type WWindow*, whatever their own
                    // types are, so that one conditional can choose between them.
                    WWindow* control = sheet == nullptr ? nullptr
                                       : what == "name" ? static_cast<WWindow*>(sheet->identity->nameButton)
                                                        : static_cast<WWindow*>(sheet->identity->raceButton);
                    if (control == nullptr || !driver.click(*control))
                        findings.missed(name, "its " + what + " takes no click");
                });
                script.waitFor(name + ", the " + what + " box to open", [&root] {
                    auto* sheet = findWindow<WCharacter>(root);
                    // While nothing lies over it, the character window itself takes the input. The
                    // box is open once something else does.
                    return sheet != nullptr && &guicheck::inputScope(root) != sheet;
                });
                checkAfter(script, findings, root, name + ", its " + what + " box" + at, 3);
                script.waitFor(
                    name + ", the " + what + " box to close",
                    [&driver, &root] {
                        auto* sheet = findWindow<WCharacter>(root);
                        // A character window that has gone counts as closed too, so the wait ends
                        // instead of running on; the next click on the sheet then records the
                        // miss.
                        if (sheet == nullptr || &guicheck::inputScope(root) == sheet) return true;
                        if (!driver.click("Cancel")) driver.pressKey(platform::vk::kEscape);
                        return false;
                    },
                    30);
                script.settle(3);
            }
        } else {
            // Index 0 is not clicked. The names count from one, so index 1 is reported as "tab 2"
            // and index 2 as "tab 3".
            for (std::size_t tab = 1; tab < 3; ++tab) {
                script.then([&driver, &findings, &root, name, tab] {
                    auto* sheet = findWindow<WCharacter>(root);
                    if (sheet == nullptr || sheet->tabs[tab] == nullptr || !driver.click(*sheet->tabs[tab]))
                        findings.missed(name, "its tab " + std::to_string(tab + 1) + " takes no click");
                });
                checkAfter(script, findings, root, name + ", tab " + std::to_string(tab + 1) + at, 3);
            }
        }
        script.waitFor(
            name + " to close",
            [&driver, &root] {
                auto* sheet = findWindow<WCharacter>(root);
                if (sheet == nullptr) return true;
                // Cancel is clicked only when the character window has the input. If something
                // lies over it, Escape goes to that first and the next round tries Cancel again.
                if (&guicheck::inputScope(root) == sheet && sheet->cancelButton != nullptr)
                    driver.click(*sheet->cancelButton);
                else
                    driver.pressKey(platform::vk::kEscape);
                return false;
            },
            30);
        script.settle(3);
    }
}

// One row of the table that drives EditorSweep: how the editor is opened from the title menu and
// what is tried after its frame.
struct Editor {
    const char* name;
    const char* row;   ///< the title menu's row that opens it, or null
    // Read only when row is null, so the editors opened by a row leave it 0.
    std::uint8_t key;  ///< else the title menu's key
    Deeper deeper;     ///< its tool windows, menus and dialogs, or null
};

// The test parameter is an index into this table, and the test names are drawn from it as well.
// The two editors without a row open by F4 (kF1 + 3) and F5 (kF1 + 4). The tile tool has no
// further steps, so only its frame is checked.
const Editor kEditors[] = {
    {"levelEditor", "Level Editor", 0, levelEditorDeeper},
    {"campaignEditor", "Campaign Editor", 0, campaignEditorDeeper},
    {"entityEditor", "Entity Editor", 0, entityEditorDeeper},
    {"spriteEditor", nullptr, platform::vk::kF1 + 3, spriteEditorDeeper},
    {"tileTool", nullptr, platform::vk::kF1 + 4, nullptr},
};

// The parameter pairs an index into kEditors with a screen size, so each case opens one editor at
// one size.
class EditorSweep : public sweep::SweepFixture,
                    public testing::WithParamInterface<std::tuple<std::size_t, ScreenSize>> {};

TEST_P(EditorSweep, theEditorsFramePassesTheLayoutCheck) {
    const Editor& editor = kEditors[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string screen = std::string(editor.name) + " at " + sweep::sizeName(size);
    // Declared outside the program's run because the steps hold it by reference and the report
    // reads it after the run has ended.
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            script.then([&] {
                if (editor.row != nullptr) {
                    if (!driver.click(editor.row)) findings.missed(screen, "its row takes no click");
                } else {
                    // No miss is noted for a key. One that opens nothing shows up as the wait for
                    // the editor failing.
                    driver.pressKey(editor.key);
                }
            });
            // The entity editor opens on the root over the title menu; the others replace it.
            script.waitFor("the editor to open", [&root] {
                return findWindow<WMainMenu>(root) == nullptr || findWindow<WEntityEditor>(root) != nullptr;
            });
            script.settle(20);
            script.then([&] { findings.check(screen + ", frame", root); });
            // This only adds steps behind the frame check above, so the frame is measured before
            // any menu or dialog is opened over it.
            if (editor.deeper != nullptr) editor.deeper(script, driver, findings, root, " at " + sweep::sizeName(size));
        });
    // An expectation and not an assertion, so a script that got stuck still goes on to report the
    // findings gathered before it stopped.
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

// Takes a size alone, as the editor is fixed. The long walk through the character windows is kept
// apart from EditorSweep, so a wait that fails in one does not cut the other short.
class EntityEditorCharacterSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(EntityEditorCharacterSweep, theCharacterWindowsOfTheEntityEditorPassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            script.then([&] {
                if (!driver.click("Entity Editor")) findings.missed("entity editor", "its row takes no click");
            });
            // The editor's frame has no check of its own here, as EditorSweep covers it; the steps
            // go straight on to the folder chooser.
            script.waitFor("the entity editor", [&root] { return findWindow<WEntityEditor>(root) != nullptr; });
            script.settle(20);
            entityEditorCharacters(script, driver, findings, root, " at " + sweep::sizeName(size));
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EntityEditorCharacterSweep, sweep::bothSizes(), sweep::sizeTestName);

// Cases and names are built from the same table, so a row added to kEditors is taken up by both
// without a change to the test body.
INSTANTIATE_TEST_SUITE_P(Editors, EditorSweep, sweep::casesAtBothSizes(kEditors), sweep::caseAndSizeName(kEditors));

}  // namespace
