// The editors' dialogs a person opens only once something is made or picked,
// at each screen size, each reached from the title menu by the editor's row:
// the level editor's New, Resize Map and mini map dialogs, the AI setup of a
// player (its type list dropped, a zone's chooser) and the trigger editor's
// dialogs on a new trigger, with the choosers of their parameter rows (and of
// the rows of a condition and an action picked for their kinds of row); the
// entity editor's type chooser, a new entity of the first type with every
// group of its rows open, the folder browser of its sprite row, the colour of
// a tint row and Save As, and its Print's choice of fields; the campaign
// editor's panels, one for each of its modes; the sprite editor's Add Sequence on an opened sprite; the colour
// dialog from every colour button of the level editor (its Zone mode too) and
// the sprite editor; the level mode's column with a speech file picked. Each dialog is closed by its own button before
// the next opens.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/editor/WCampaignMain.h"
#include "common/WSegmentColorPicker.h"
#include "editor/WEditorLevelWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorNewWorldWindow.h"
#include "editor/WEditorZoneWindow.h"
#include "editor/WMinimapDlg.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorDialog.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "game/entity/Entity.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/gui/widgets/WToolBar.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
#include "sprite/WSpriteEditor.h"
#include "sprite/entity_editor/WEntityBool.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::forEachWindow;
using sweep::ScreenSize;
using sweep::stripEdge;

/// What a script opens dialogs through: each dialog opened over the window
/// taking input, checked, and later closed back to it.
struct Dialogs : sweep::Reach {
    /// The windows taking input under each dialog opened and not yet closed.
    std::shared_ptr<std::vector<WWindow*>> under = std::make_shared<std::vector<WWindow*>>();

    /// An entry of one of the editor's menus.
    void menuEntry(const std::string& screen, const std::string& menu, const std::string& entry) {
        click(screen, menu);
        script.settle(3);
        click(screen + ", " + menu + " menu", entry);
    }
    void check(const std::string& screen) {
        Findings& f = findings;
        WWindow& r = root;
        const std::string name = screen + at;
        script.then([&f, &r, name] { f.check(name, r); });
    }
    /// Notes the window taking input before the steps that open a dialog.
    void aboutToOpen() {
        WWindow& r = root;
        auto stack = under;
        script.then([&r, stack] { stack->push_back(&guicheck::inputScope(r)); });
    }
    /// Waits for the dialog the steps since aboutToOpen open, lets it settle and checks it.
    void opened(const std::string& screen) {
        WWindow& r = root;
        auto stack = under;
        script.waitFor(screen + at + " to open",
                       [&r, stack] { return !stack->empty() && &guicheck::inputScope(r) != stack->back(); });
        script.settle(5);
        check(screen);
    }
    /// Closes the dialog on top by its own button (Cancel first, then the
    /// others a dialog may close by), Escape where it has none; the script
    /// fails when the window under it does not take input again.
    void close(const std::string& screen, const std::vector<std::string>& buttons = {"Cancel", "Close", "Ok", "OK"}) {
        WWindow& r = root;
        ScreenDriver& d = driver;
        auto stack = under;
        script.waitFor(
            screen + at + " to close by its own button",
            [&r, &d, stack, buttons] {
                if (stack->empty()) return true;
                if (&guicheck::inputScope(r) == stack->back()) {
                    stack->pop_back();
                    return true;
                }
                for (const std::string& button : buttons)
                    if (d.click(button)) return false;
                d.pressKey(platform::vk::kEscape);
                return false;
            },
            30);
        script.settle(3);
    }
    /// Opens by the steps and checks: a dialog seen.
    void open(const std::string& screen, const std::function<void()>& steps) {
        aboutToOpen();
        steps();
        opened(screen);
    }
    /// Opens by a click on the control of the text on the screen from, and checks.
    void openByClick(const std::string& screen, const std::string& from, const std::string& text) {
        open(screen, [&] { click(from, text); });
    }
    /// Opens by the steps, checks and closes: a dialog seen and left.
    void openCheckClose(const std::string& screen, const std::function<void()>& steps,
                        const std::vector<std::string>& buttons = {"Cancel", "Close", "Ok", "OK"}) {
        open(screen, steps);
        close(screen, buttons);
    }
};

/// Clicks the control of a tool strip or, where it takes no click, turns the
/// wheel on the strip's edge towards it, as a person scrolls it into view;
/// true once clicked.
bool clickScrolledTo(ScreenDriver& driver, WWindow& control, WWindow* strip) {
    if (driver.click(control)) return true;
    if (strip != nullptr) {
        const bool above = control.screenOrigin().y < strip->screenOrigin().y;
        driver.turnWheel(stripEdge(*strip), above ? 1 : -1);
    }
    return false;
}

/// Opens the editor (its frame a window of the type) by its row of the title menu and waits for its frame.
template <class Frame>
void openEditor(Dialogs& d, const std::string& row) {
    sweep::waitForTheTitleMenu(d.script, d.root);
    d.click("title menu", row);
    WWindow& r = d.root;
    d.script.waitFor(row + " to open", [&r] { return findWindow<Frame>(r) != nullptr; });
    d.script.settle(20);
}

/// The level editor's mode button of the label, on its mode bar.
WWindow* levelEditorMode(WWindow& root, const std::string& label) {
    auto* editorMain = findWindow<WEditorMain>(root);
    for (WWindow* child = editorMain != nullptr ? editorMain->firstChild() : nullptr; child != nullptr;
         child = child->next()) {
        if (dynamic_cast<WGroupBox*>(child) == nullptr) continue;
        if (WWindow* found = guidrive::findControl(*child, label)) return found;
    }
    return nullptr;
}

/// The parameter rows of the dialog taking input, each row's chooser opened
/// by its button (scrolled into view if it has to be), checked and cancelled;
/// rows past the dialog's last are passed over.
void parameterChoosers(Dialogs& d, const std::string& screen, int rows) {
    WWindow& root = d.root;
    ScreenDriver& driver = d.driver;
    Findings& findings = d.findings;
    const std::string at = d.at;
    for (int k = 0; k < rows; ++k) {
        const std::string name = screen + ", parameter " + std::to_string(k + 1) + "'s chooser";
        auto under = std::make_shared<WWindow*>(nullptr);
        auto none = std::make_shared<bool>(false);
        d.script.then([&root, under] { *under = &guicheck::inputScope(root); });
        d.script.waitFor(
            name + " button to take a click",
            [&driver, under, none, k] {
                std::vector<WParamRowWindow*> found;
                forEachWindow(**under, [&found](WWindow& w) {
                    if (auto* row = dynamic_cast<WParamRowWindow*>(&w)) found.push_back(row);
                });
                if (static_cast<int>(found.size()) <= k) return *none = true;
                return clickScrolledTo(driver, *found[static_cast<std::size_t>(k)]->button(),
                                       findWindow<WToolBar>(**under));
            },
            120);
        d.script.waitFor(name + at + " to open",
                         [&root, under, none] { return *none || &guicheck::inputScope(root) != *under; });
        d.script.settle(5);
        d.script.then([&findings, &root, none, name, at] {
            if (!*none) findings.check(name + at, root);
        });
        d.script.waitFor(
            name + at + " to close by its own button",
            [&root, &driver, under, none] {
                if (*none || &guicheck::inputScope(root) == *under) return true;
                if (!driver.click("Cancel")) driver.pressKey(platform::vk::kEscape);
                return false;
            },
            30);
        d.script.settle(3);
    }
}

/// Picks the class of the trigger condition or action dialog taking input
/// from its class list, dropped (and checked dropped) and scrolled to the
/// class's row as a person scrolls it.
void pickPropertyClass(Dialogs& d, const std::string& screen, const std::string& name) {
    WWindow& root = d.root;
    d.clickFound(screen, "its class list", [&root]() -> WWindow* {
        WWindow& dialog = guicheck::inputScope(root);
        for (WWindow* child = dialog.firstChild(); child != nullptr; child = child->next())
            if (dynamic_cast<WPullDownList*>(child) != nullptr) return child;
        return nullptr;
    });
    d.script.settle(5);
    d.check(screen + ", the class list dropped");
    d.script.waitFor(
        screen + d.at + ", the row " + name + " to take a click",
        [&root, &driver = d.driver, name] {
            if (driver.click(name)) return true;
            auto* drop = findWindow<WPullDown>(root);
            auto* list = drop != nullptr ? findWindow<WListBox>(*drop) : nullptr;
            if (list == nullptr) return false;
            driver.turnWheel(guidrive::centreOnScreen(*list), -1);
            return false;
        },
        200);
    d.script.settle(5);
}

/// The level editor's trigger list and a new trigger opened from it.
void openNewTrigger(Dialogs& d, const std::string& editor) {
    d.openByClick(editor + ", Triggers...", editor, "Triggers...");
    d.openByClick(editor + ", a new trigger", editor + ", Triggers...", "New...");
}

/// The new trigger's new condition or action (the kind, on the page shown).
void openNewProperty(Dialogs& d, const std::string& editor, const std::string& kind) {
    d.openByClick(editor + ", a new trigger's new " + kind, editor + ", a new trigger", "New...");
}

/// The new trigger's page of actions.
void showTheActions(Dialogs& d, const std::string& editor) {
    d.click(editor + ", a new trigger", "Actions");
    d.script.settle(3);
}

/// The new trigger and the trigger list closed by their Ok.
void closeNewTrigger(Dialogs& d, const std::string& editor) {
    d.close(editor + ", a new trigger", {"Ok"});
    d.close(editor + ", Triggers...", {"Ok"});
}

/// A new condition or action (the kind) of the class picked from its list, checked as the screen.
void openNewPropertyOfClass(Dialogs& d, const std::string& editor, const std::string& kind, const std::string& screen,
                            const std::string& className) {
    openNewProperty(d, editor, kind);
    pickPropertyClass(d, screen, className);
    d.check(screen);
}

/// The trigger editor's parameter dialogs of the rows a condition or an action
/// of a chosen class shows: a quantity's number and type, a timer's setting,
/// a ping's colour.
void triggerParameterDialogs(Dialogs& d) {
    openEditor<WEditorMain>(d, "Level Editor");
    const std::string editor = "level editor";
    WWindow& root = d.root;
    d.clickFound(editor, "the Level mode", [&root] { return levelEditorMode(root, "Level"); });
    d.script.settle(5);
    openNewTrigger(d, editor);
    const std::string condition = editor + ", a team quantity condition";
    openNewPropertyOfClass(d, editor, "condition", condition, "Quantity - Team");
    parameterChoosers(d, condition, 2);
    d.close(condition, {"Ok"});
    showTheActions(d, editor);
    const std::string action = editor + ", a set timer action";
    openNewPropertyOfClass(d, editor, "action", action, "Set Timer");
    parameterChoosers(d, action, 1);
    d.close(action, {"Ok"});
    const std::string ping = editor + ", a ping minimap action";
    openNewPropertyOfClass(d, editor, "action", ping, "Ping Minimap");
    // Its colour row shows the strip's colour button.
    d.script.then([&root, &findings = d.findings, ping] {
        auto* picker = findWindow<WToolbarColorPicker>(guicheck::inputScope(root));
        if (picker == nullptr) findings.missed(ping, "it shows no colour row");
    });
    d.openCheckClose(ping + ", its colour", [&] {
        d.clickFound(ping, "its colour button", [&root]() -> WWindow* {
            auto* picker = findWindow<WToolbarColorPicker>(guicheck::inputScope(root));
            return picker != nullptr ? picker->button() : nullptr;
        });
    });
    d.close(ping, {"Ok"});
    closeNewTrigger(d, editor);
}

void levelEditorDialogs(Dialogs& d) {
    openEditor<WEditorMain>(d, "Level Editor");
    const std::string editor = "level editor";
    d.openCheckClose(editor + ", Resize Map", [&] { d.menuEntry(editor, "Edit", "Resize Map"); });
    // The mini map stays open beside the map, taking no input from it.
    d.menuEntry(editor, "View", "Show Mini Map");
    WWindow& r = d.root;
    d.script.waitFor("the mini map", [&r] { return findWindow<WMinimapDlg>(r) != nullptr; });
    d.script.settle(5);
    d.check(editor + ", Show Mini Map");
    d.clickFound(editor + ", Show Mini Map", "its Ok", [&r]() -> WWindow* {
        WWindow* dialog = findWindow<WMinimapDlg>(r);
        return dialog != nullptr ? guidrive::findControl(*dialog, "Ok") : nullptr;
    });
    d.script.waitFor("the mini map to close by its Ok", [&r] { return findWindow<WMinimapDlg>(r) == nullptr; });

    WWindow& root = d.root;
    d.clickFound(editor, "the Level mode", [&root] { return levelEditorMode(root, "Level"); });
    d.script.settle(5);
    // A player's AI, from the player setup.
    d.openByClick(editor + ", Player...", editor, "Player...");
    // The AI's setup is a computer player's: the player's type made Computer in its list.
    d.clickFound(editor + ", Player...", "the player's type",
                 [&root]() -> WWindow* { return findWindow<WPullDownList>(guicheck::inputScope(root)); });
    d.script.settle(3);
    d.check(editor + ", Player..., the type list dropped");
    d.click(editor + ", Player..., the type list", "Computer");
    d.script.settle(3);
    d.openByClick(editor + ", Player..., Setup AI...", editor + ", Player...", "Setup AI...");
    // A zone's chooser, from its row's change button, scrolled into view if it has to be.
    d.aboutToOpen();
    d.script.waitFor(
        "a zone row's change button to take a click",
        [&root, &driver = d.driver] {
            WWindow& setup = guicheck::inputScope(root);
            auto* strip = findWindow<WToolBar>(setup);
            WWindow* change = nullptr;
            forEachWindow(setup, [&change](WWindow& w) {
                if (change == nullptr && dynamic_cast<WLocationWindow*>(&w) != nullptr)
                    change = guidrive::findControl(w, "change");
            });
            return strip != nullptr && change != nullptr && clickScrolledTo(driver, *change, strip);
        },
        120);
    d.opened(editor + ", Setup AI..., a zone's chooser");
    d.close(editor + ", Setup AI..., a zone's chooser");
    d.close(editor + ", Player..., Setup AI...");
    d.close(editor + ", Player...");

    // A new trigger, its conditions and its actions.
    openNewTrigger(d, editor);
    for (const std::string kind : {"condition", "action"}) {
        if (kind == "action") showTheActions(d, editor);
        openNewProperty(d, editor, kind);
        parameterChoosers(d, editor + ", a new trigger's new " + kind, 3);
        d.close(editor + ", a new trigger's new " + kind, {"Ok"});
    }
    closeNewTrigger(d, editor);

    // Last, as it replaces the level; the changes made above are not kept.
    d.aboutToOpen();
    d.menuEntry(editor, "File", "New");
    d.script.waitFor(editor + ", New, past the question to save the changes", [&root, &driver = d.driver] {
        if (findWindow<WEditorNewWorldWindow>(root) != nullptr) return true;
        if (findWindow<WMessageBox>(guicheck::inputScope(root)) != nullptr ||
            dynamic_cast<WMessageBox*>(&guicheck::inputScope(root)) != nullptr)
            driver.click("No");
        return false;
    });
    d.opened(editor + ", New");
    d.close(editor + ", New", {"OK"});
}

void entityEditorNewEntity(Dialogs& d) {
    openEditor<WEntityEditor>(d, "Entity Editor");
    const std::string editor = "entity editor";
    d.openCheckClose(editor + ", New", [&] { d.menuEntry(editor, "File", "New"); }, {"Ok"});
    WWindow& root = d.root;
    Findings& findings = d.findings;
    d.script.waitFor("a new entity in the editor", [&root] {
        auto* entityEditor = findWindow<WEntityEditor>(root);
        return entityEditor != nullptr && entityEditor->currentEntity() != nullptr;
    });
    d.script.settle(5);
    d.check(editor + ", a new entity of the first type");
    // The fullest state: every group of its rows opened, the strip checked a page at a time down to its foot.
    auto& driver = d.driver;
    d.script.waitFor(
        "every group of the new entity's rows open",
        [&root, &driver] {
            auto* entityEditor = findWindow<WEntityEditor>(root);
            auto* strip = entityEditor != nullptr ? findWindow<WToolBar>(*entityEditor) : nullptr;
            if (strip == nullptr) return false;
            WPopupFrame* closed = nullptr;
            forEachWindow(*strip, [&](WWindow& w) {
                auto* group = dynamic_cast<WPopupFrame*>(&w);
                if (closed != nullptr || group == nullptr || !group->isCollapsed()) return;
                for (WWindow* up = group; up != strip; up = up->parent())
                    if (!up->isVisible()) return;
                closed = group;
            });
            if (closed == nullptr) return true;
            clickScrolledTo(driver, *closed->expandButton(), strip);
            return false;
        },
        600);
    d.script.then([&root, &driver] {
        if (auto* strip = findWindow<WToolBar>(root)) driver.turnWheel(stripEdge(*strip), 200);
    });
    d.script.settle(3);
    auto atFoot = std::make_shared<bool>(false);
    for (int page = 1; page <= 15; ++page) {
        const std::string name = editor + ", a new entity, every group open, page " + std::to_string(page) + d.at;
        d.script.then([&findings, &root, atFoot, name] {
            if (!*atFoot) findings.check(name, root);
        });
        d.script.then([&root, &driver, atFoot] {
            auto* strip = findWindow<WToolBar>(root);
            if (strip == nullptr || strip->scrollOffset() >= strip->largestOffset()) {
                *atFoot = true;
                return;
            }
            driver.turnWheel(stripEdge(*strip), -(strip->height() - 40) / WToolScroll::kWheelStep);
        });
        d.script.settle(3);
    }
    d.script.then([&findings, atFoot] {
        if (!*atFoot) findings.missed("entity editor, a new entity", "its rows reach past 15 pages");
    });
    // The sprite row's browser, its group opened and the row scrolled into view as a person does.
    d.aboutToOpen();
    d.script.waitFor(
        "the sprite row's browse button to take a click",
        [&root, &driver = d.driver] {
            WBrowserWindow* browser = nullptr;
            forEachWindow(root, [&browser](WWindow& w) {
                auto* found = dynamic_cast<WBrowserWindow*>(&w);
                if (browser == nullptr && found != nullptr && found->kind() == kBrowseSprite) browser = found;
            });
            if (browser == nullptr) return false;
            for (WWindow* w = browser->parent(); w != nullptr; w = w->parent()) {
                auto* group = dynamic_cast<WPopupFrame*>(w);
                if (group != nullptr && group->isCollapsed()) {
                    driver.click(*group->expandButton());
                    return false;
                }
            }
            return clickScrolledTo(driver, *browser->browseButton(), findWindow<WToolBar>(root));
        },
        120);
    d.opened(editor + ", the sprite row's folder browser");
    d.close(editor + ", the sprite row's folder browser", {"X"});
    d.script.then([&findings, &root] {
        if (findWindow<WEntityEditor>(root) == nullptr || findWindow<WEntityEditor>(root)->currentEntity() == nullptr)
            findings.missed("entity editor", "the new entity went");
    });
    // A tint row's colour, from its colour button.
    d.aboutToOpen();
    d.script.waitFor(
        "a tint row's colour button to take a click",
        [&root, &driver] {
            auto* entityEditor = findWindow<WEntityEditor>(root);
            auto* strip = entityEditor != nullptr ? findWindow<WToolBar>(*entityEditor) : nullptr;
            auto* tint = strip != nullptr ? findWindow<WSegmentColorPicker>(*strip) : nullptr;
            return tint != nullptr && clickScrolledTo(driver, *tint->button(), strip);
        },
        120);
    d.opened(editor + ", a tint row's colour");
    d.close(editor + ", a tint row's colour");
    d.openCheckClose(editor + ", Save As", [&] { d.menuEntry(editor, "File", "Save As"); });
}

/// The sprite editor on the starter skirmisher's sprite, opened through its
/// file dialog, an animation picked, then Add Sequence asking the new
/// sequence's name.
void spriteEditorSequence(Dialogs& d) {
    sweep::waitForTheTitleMenu(d.script, d.root);
    auto& driver = d.driver;
    d.script.then([&driver] { driver.pressKey(platform::vk::kF1 + 3); });
    WWindow& root = d.root;
    Findings& findings = d.findings;
    d.script.waitFor("the sprite editor", [&root] { return findWindow<WSpriteEditor>(root) != nullptr; });
    d.script.settle(20);
    const std::string editor = "sprite editor";
    d.open(editor + ", Open", [&] { d.menuEntry(editor, "File", "Open"); });
    // It opens in the sprites' folder.
    sweep::typeIntoFileDialog(d.script, driver, findings, root, editor + ", Open", "skirmisher.spr");
    d.script.waitFor("the sprite to open", [&root, under = d.under] {
        auto* spriteEditor = findWindow<WSpriteEditor>(root);
        if (spriteEditor == nullptr || under->empty() || &guicheck::inputScope(root) != under->back()) return false;
        under->pop_back();
        return !spriteEditor->animationList()->items().empty();
    });
    d.script.settle(5);
    d.clickFound(editor, "the first animation", [&root]() -> WWindow* {
        auto* spriteEditor = findWindow<WSpriteEditor>(root);
        return spriteEditor != nullptr && !spriteEditor->animationList()->items().empty()
                   ? spriteEditor->animationList()->items().front()
                   : nullptr;
    });
    d.script.settle(3);
    d.check(editor + ", a sprite with an animation picked");
    d.openCheckClose(editor + ", Add Sequence", [&] { d.menuEntry(editor, "Sequences", "Add Sequence"); });
}

/// The entity editor's Print of a picked entity file: the file box, then the
/// choice of the fields to print, cancelled.
void entityEditorPrint(Dialogs& d) {
    openEditor<WEntityEditor>(d, "Entity Editor");
    const std::string editor = "entity editor";
    WWindow& root = d.root;
    d.open(editor + ", Print ...", [&] { d.menuEntry(editor, "File", "Print ..."); });
    // It opens in the entities' folder.
    sweep::typeIntoFileDialog(d.script, d.driver, d.findings, root, editor + ", Print ...", "encounters/raider.ent");
    d.script.waitFor(editor + ", Print ..., the fields to print" + d.at + " to open",
                     [&root] { return findWindow<WEntityBool>(root) != nullptr; });
    d.script.settle(5);
    d.check(editor + ", Print ..., the fields to print");
    d.close(editor + ", Print ...", {"Cancel"});
}

void campaignEditorPanels(Dialogs& d) {
    openEditor<WCampaignMain>(d, "Campaign Editor");
    for (const char* mode : {"Core", "Special", "Random", "Landscape", "Pos"}) {
        d.click("campaign editor", mode);
        d.script.settle(5);
        d.check(std::string("campaign editor, ") + mode + " mode");
    }
}

/// Whether the window and every window holding it show.
bool shown(WWindow& window) {
    for (WWindow* w = &window; w != nullptr; w = w->parent())
        if (!w->isVisible()) return false;
    return true;
}

/// Every colour button the window the finder gives shows, each clicked in
/// turn: the colour dialog it opens checked (wholly on the screen among the
/// rest) and cancelled. Buttons past the last shown are passed over.
void everyColourButton(Dialogs& d, const std::string& screen, std::function<WWindow*()> holder, int most) {
    WWindow& root = d.root;
    ScreenDriver& driver = d.driver;
    Findings& findings = d.findings;
    const std::string at = d.at;
    auto clicked = std::make_shared<int>(0);
    for (int k = 0; k < most; ++k) {
        const std::string name = screen + ", colour button " + std::to_string(k + 1) + "'s dialog";
        auto under = std::make_shared<WWindow*>(nullptr);
        auto none = std::make_shared<bool>(false);
        d.script.then([&root, under] { *under = &guicheck::inputScope(root); });
        d.script.waitFor(
            name + " button to take a click",
            [&driver, holder, under, none, clicked, k] {
                WWindow* in = holder();
                std::vector<WColorPickButton*> found;
                if (in != nullptr)
                    forEachWindow(*in, [&found](WWindow& w) {
                        auto* button = dynamic_cast<WColorPickButton*>(&w);
                        if (button != nullptr && shown(*button)) found.push_back(button);
                    });
                if (static_cast<int>(found.size()) <= k) return *none = true;
                if (!driver.click(*found[static_cast<std::size_t>(k)])) return false;
                ++*clicked;
                return true;
            },
            60);
        d.script.waitFor(name + at + " to open",
                         [&root, under, none] { return *none || &guicheck::inputScope(root) != *under; });
        d.script.settle(5);
        d.script.then([&findings, &root, none, name, at] {
            if (*none) return;
            if (findWindow<WColorDialog>(root) == nullptr) findings.missed(name, "no colour dialog opened");
            findings.check(name + at, root);
        });
        d.script.waitFor(
            name + at + " to close by its Cancel",
            [&root, &driver, under, none] {
                if (*none || &guicheck::inputScope(root) == *under) return true;
                if (!driver.click("Cancel")) driver.pressKey(platform::vk::kEscape);
                return false;
            },
            30);
        d.script.settle(3);
    }
    d.script.then([&findings, clicked, screen] {
        if (*clicked == 0) findings.missed(screen, "it shows no colour button");
    });
}

/// The level editor's colour buttons: the map's background on the top bar,
/// then a zone's colour in the Zone mode.
void levelEditorColours(Dialogs& d) {
    openEditor<WEditorMain>(d, "Level Editor");
    const std::string editor = "level editor";
    WWindow& root = d.root;
    everyColourButton(
        d, editor, [&root]() -> WWindow* { return findWindow<WEditorMain>(root); }, 3);
    d.clickFound(editor, "the Zone mode", [&root] { return levelEditorMode(root, "Zone"); });
    d.script.settle(5);
    everyColourButton(
        d, editor + ", Zone mode",
        [&root]() -> WWindow* {
            auto* editorMain = findWindow<WEditorMain>(root);
            return editorMain != nullptr ? editorMain->zoneWindow() : nullptr;
        },
        2);
}

/// The level mode's column with the guide's speech file picked through its
/// file dialog: the path is shown whole.
void levelEditorSpeechPath(Dialogs& d) {
    openEditor<WEditorMain>(d, "Level Editor");
    const std::string editor = "level editor";
    WWindow& root = d.root;
    d.clickFound(editor, "the Level mode", [&root] { return levelEditorMode(root, "Level"); });
    d.script.settle(5);
    d.openByClick(editor + ", Speech File...", editor, "Speech File...");
    sweep::typeIntoFileDialog(d.script, d.driver, d.findings, root, editor + ", Speech File...",
                              "missions/assault/uphill battle_speech.txt");
    d.script.waitFor("the speech file to be picked", [&root, under = d.under] {
        if (under->empty() || &guicheck::inputScope(root) != under->back()) return false;
        under->pop_back();
        auto* editorMain = findWindow<WEditorMain>(root);
        return editorMain != nullptr && !editorMain->levelWindow()->speechFileText()->text().empty();
    });
    d.script.settle(5);
    d.check(editor + ", Level mode, the speech file picked");
}

/// The sprite editor's colour buttons: the tint's and the background's.
void spriteEditorColours(Dialogs& d) {
    sweep::waitForTheTitleMenu(d.script, d.root);
    auto& driver = d.driver;
    d.script.then([&driver] { driver.pressKey(platform::vk::kF1 + 3); });
    WWindow& root = d.root;
    d.script.waitFor("the sprite editor", [&root] { return findWindow<WSpriteEditor>(root) != nullptr; });
    d.script.settle(20);
    everyColourButton(
        d, "sprite editor", [&root]() -> WWindow* { return findWindow<WSpriteEditor>(root); }, 4);
}

struct DialogEntry {
    const char* name;
    void (*reach)(Dialogs&);
};

const DialogEntry kDialogEntries[] = {
    {"levelEditor", levelEditorDialogs},
    {"triggerParameters", triggerParameterDialogs},
    {"entityEditor", entityEditorNewEntity},
    {"entityEditorPrint", entityEditorPrint},
    {"campaignEditor", campaignEditorPanels},
    {"spriteEditor", spriteEditorSequence},
    {"levelEditorColours", levelEditorColours},
    {"spriteEditorColours", spriteEditorColours},
    {"levelEditorSpeechPath", levelEditorSpeechPath},
};

class EditorDialogsSweep : public sweep::SweepFixture,
                           public testing::WithParamInterface<std::tuple<std::size_t, ScreenSize>> {};

TEST_P(EditorDialogsSweep, theDialogsPassTheLayoutCheck) {
    const DialogEntry& entry = kDialogEntries[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            Dialogs dialogs{{script, driver, findings, windows, " at " + sweep::sizeName(size)}};
            entry.reach(dialogs);
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorDialogsSweep, sweep::casesAtBothSizes(kDialogEntries),
                         sweep::caseAndSizeName(kDialogEntries));

}  // namespace
