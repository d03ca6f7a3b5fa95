// The campaign editor's "File", "Edit", "View" and "Tools" drop lists and the
// Edit commands.

#include "campaign/editor/WCampaignMain.h"
#include "campaign/world_map/WWorldWindow.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WWindowManager.h"

namespace {

// The entries ask for these heights themselves: the File list, with five items and two rules, adds
// up to 5 * 18 + 2 * 8 = 106.
constexpr std::int32_t kCampaignMenuRowHeight = 18;
constexpr std::int32_t kCampaignMenuRuleHeight = 8;

void addCampaignMenuRule(WPullDown* menu) { menu->addEntry(new WPullDownSeperator(Point(0, kCampaignMenuRuleHeight))); }

// The command goes into the second callback slot and the first stays empty. The shortcut is handed
// over as text only; the keys themselves belong to handleKey(), so a changed key has to be changed
// in both places.
void addCampaignMenuItem(WPullDown* menu, const String& label, const char* shortcut, const EventCallback& command) {
    menu->addEntry(new WPullDownItem(Point(0, kCampaignMenuRowHeight), nullptr, label, String(shortcut),
                                     EventCallback(), command, true));
}

}  // namespace

// Gives back an empty list that is already a child of the editor, which is how openMenu() finds it
// later; the caller adds the entries.
WPullDown* WCampaignMain::newMenu(const Rect& rect) {
    // One list at a time: a second menu button replaces the first list.
    if (WPullDown* old = openMenu()) old->close(DialogResult::kCancel);
    return new WPullDown(this, rect);
}

WPullDown* WCampaignMain::openMenu() const {
    for (WWindow* child = firstChild(); child != nullptr; child = child->next()) {
        auto* menu = dynamic_cast<WPullDown*>(child);
        // A closed list can still hang among the children while it waits for deletion. Skipping it
        // keeps newMenu() from closing the same list twice.
        if (menu != nullptr && !menu->hasState(kDeletePending)) return menu;
    }
    return nullptr;
}

void WCampaignMain::onFileMenu(ButtonPressEvent* event) {
    (void)event;
    // The left edges of the four lists, 10, 60, 110 and 160, follow the menu buttons in steps of
    // 50, so a moved button needs its list moved too.
    WPullDown* menu = newMenu(Rect(10, 22, 190, 40));
    addCampaignMenuItem(menu, String("New"), "Ctrl+N", EventCallback(this, &WCampaignMain::onNew));
    addCampaignMenuRule(menu);
    addCampaignMenuItem(menu, String("Open"), "Ctrl+O", EventCallback(this, &WCampaignMain::onOpen));
    addCampaignMenuItem(menu, String("Save"), "Ctrl+S", EventCallback(this, &WCampaignMain::onSave));
    addCampaignMenuItem(menu, String("Save As"), "", EventCallback(this, &WCampaignMain::onSaveAs));
    addCampaignMenuRule(menu);
    addCampaignMenuItem(menu, String("Quit"), "Ctrl+Q", EventCallback(this, &WCampaignMain::onQuit));
}

void WCampaignMain::onEditMenu(ButtonPressEvent* event) {
    (void)event;
    WPullDown* menu = newMenu(Rect(60, 22, 350, 40));
    // The list is built anew at each press, so the names of the next undo and redo steps are read
    // fresh here and need no updating elsewhere.
    addCampaignMenuItem(menu, String("Undo ") + undo.undoName(), "Ctrl+Z", EventCallback(this, &WCampaignMain::onUndo));
    addCampaignMenuItem(menu, String("Redo ") + undo.redoName(), "Ctrl+Y", EventCallback(this, &WCampaignMain::onRedo));
    addCampaignMenuItem(menu, String("Block Undo"), "Alt+Z", EventCallback(this, &WCampaignMain::onBlockUndo));
    addCampaignMenuItem(menu, String("Block Redo"), "Alt+Y", EventCallback(this, &WCampaignMain::onBlockRedo));
    addCampaignMenuRule(menu);
    addCampaignMenuItem(menu, String("Undo Options ..."), "", EventCallback(this, &WCampaignMain::onUndoOptions));
}

void WCampaignMain::onViewMenu(ButtonPressEvent* event) {
    (void)event;
    WPullDown* menu = newMenu(Rect(110, 22, 350, 40));
    // Built without the helper because this entry takes the view's present rawValues where the
    // others take a shortcut text. The value is read as the list opens, so it matches the last
    // onShowTotals().
    menu->addEntry(new WPullDownItem(Point(0, kCampaignMenuRowHeight), nullptr, String("Show Totals"),
                                     worldView_->rawValues, EventCallback(),
                                     EventCallback(this, &WCampaignMain::onShowTotals), true));
}

void WCampaignMain::onToolsMenu(ButtonPressEvent* event) {
    (void)event;
    WPullDown* menu = newMenu(Rect(160, 22, 400, 40));
    addCampaignMenuItem(menu, String("Import Image"), "", EventCallback(this, &WCampaignMain::onImportImage));
    addCampaignMenuRule(menu);
    addCampaignMenuItem(menu, String("Import Data"), "", EventCallback(this, &WCampaignMain::onImportTable));
    addCampaignMenuRule(menu);
    // These labels are also the keys importTable() compares against, letter for letter. A label
    // changed only here would match no branch there: the undo stack would still be reset, but no
    // table would be read.
    for (const char* label : {"Import Core", "Import Special", "Import Random", "Import Landscape", "Import Prefabs",
                              "Import Recruits", "Import QM List"})
        addCampaignMenuItem(menu, String(label), "", EventCallback(this, &WCampaignMain::onImportTable));
}

void WCampaignMain::onUndo(WindowEvent* event) {
    (void)event;
    undo.undo();
    // The map view paints from the campaign record, which the step has just changed, so it has to
    // be asked for a repaint.
    worldView_->invalidate();
}

void WCampaignMain::onRedo(WindowEvent* event) {
    (void)event;
    undo.redo();
    worldView_->invalidate();
}

void WCampaignMain::onBlockUndo(WindowEvent* event) {
    (void)event;
    undo.undoBlock();
    worldView_->invalidate();
}

void WCampaignMain::onBlockRedo(WindowEvent* event) {
    (void)event;
    undo.redoBlock();
    worldView_->invalidate();
}

void WCampaignMain::onUndoOptions(WindowEvent* event) {
    (void)event;
    // The dialog works on the editor's own undo manager. It runs under the window manager's root,
    // or under the editor when there is no manager.
    WWindowManager* manager = windowManager();
    (new WUndoOptionsDialog(manager != nullptr ? manager->root() : this, undo))->execute();
}

void WCampaignMain::onShowTotals(WindowEvent* event) {
    (void)event;
    // A setting of the view and not of the campaign, so it bypasses the undo stack and leaves the
    // campaign's changed state alone.
    worldView_->rawValues = !worldView_->rawValues;
    worldView_->invalidate();
}
