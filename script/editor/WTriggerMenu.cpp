/*
 * Runs the modal trigger list over a TriggerManager, which holds the data while the dialog holds
 * rows made from the trigger names. Handlers change the manager and then call refresh, so row i
 * stands for the manager's trigger i, and selectedTrigger depends on that. Editing opens a
 * WEditTriggerMenu on the live trigger. Loading and saving first ask for a path and then leave the
 * file work to triggerfile.
 */
#include "script/editor/WTriggerMenu.h"

#include <vector>

#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WFileDialog.h"
#include "script/TriggerFile.h"
#include "script/TriggerManager.h"
#include "script/editor/TriggerMenuParts.h"

namespace {

constexpr const char* kTriggerFilePath = "editor/triggers/.trg";

}  // namespace

void openTriggerMenu(WWindow* root, TriggerManager& manager) {
    // Without a root window there is nothing to run the dialog on, so the call does nothing.
    if (root == nullptr) return;
    auto* menu = new WTriggerMenu(root, Rect(50, 50, 750, 550), manager);
    menu->execute();
}

// The dialog keeps a reference to the manager, which must therefore outlive it.
WTriggerMenu::WTriggerMenu(WWindow* parent, const Rect& rect, TriggerManager& manager)
    : WDialog(parent, rect, String("Triggers")), manager_(manager) {
    using triggermenu::columnButton;
    columnButton(this, 30, EventCallback(this, &WTriggerMenu::onNew), "New...");
    columnButton(this, 60, EventCallback(this, &WTriggerMenu::onEdit), "Edit...");
    columnButton(this, 90, EventCallback(this, &WTriggerMenu::onCopy), "Copy");
    columnButton(this, 120, EventCallback(this, &WTriggerMenu::onDelete), "Delete");
    columnButton(this, 160, EventCallback(this, &WTriggerMenu::onLoad), "Load...");
    columnButton(this, 190, EventCallback(this, &WTriggerMenu::onSave), "Save...");
    columnButton(this, 230, EventCallback(this, &WTriggerMenu::onMoveUp), "Move Up");
    columnButton(this, 260, EventCallback(this, &WTriggerMenu::onMoveDown), "Move Down");
    triggermenu::okButton(this);
    list_ = new WListBox(this, Rect(10, 30, width() - 120, height() - 10));
    // Needs list_, so it comes after the list is made.
    refresh();
}

WTriggerMenu::~WTriggerMenu() = default;

void WTriggerMenu::draw(DrawContext& context) {
    WDialog::draw(context);
    triggermenu::drawListFrame(*this, context, list_->rect());
}

void WTriggerMenu::refresh() {
    std::vector<String> names;
    // Keep the manager's order and skip no trigger here, or the rows would select the wrong ones.
    for (Trigger* trigger : manager_.getTriggers()) names.push_back(trigger->getName());
    triggermenu::fillList(list_, names, EventCallback(this, &WTriggerMenu::onEdit));
}

Trigger* WTriggerMenu::selectedTrigger() const {
    const std::int32_t index = list_->getSelectedIndex();
    const std::vector<Trigger*> triggers = manager_.getTriggers();
    // Rejects a missing selection and a row beyond the current list, so an empty manager gives
    // null.
    if (index < 0 || static_cast<std::size_t>(index) >= triggers.size()) return nullptr;
    return triggers[static_cast<std::size_t>(index)];
}

void WTriggerMenu::editTrigger(Trigger* trigger) {
    auto* dialog = new WEditTriggerMenu(getRoot(), Rect(50, 50, 750, 550), *trigger);
    dialog->execute();
    // The name may have been changed in the dialog, and the row text is a copy that would stay
    // old.
    refresh();
}

void WTriggerMenu::onNew(ButtonPressEvent*) {
    auto* trigger = new Trigger();
    // The trigger joins the manager before it is edited, so it stays in the list however the
    // dialog is closed, even with nothing filled in.
    manager_.add(trigger);
    editTrigger(trigger);
}

void WTriggerMenu::onEdit(Event*) {
    if (Trigger* trigger = selectedTrigger()) editTrigger(trigger);
}

void WTriggerMenu::onCopy(ButtonPressEvent*) {
    Trigger* trigger = selectedTrigger();
    if (trigger == nullptr) return;
    // A copy that cannot be made appends nothing.
    if (Trigger* copy = trigger->clone()) manager_.add(copy);
    refresh();
}

void WTriggerMenu::onDelete(ButtonPressEvent*) {
    Trigger* trigger = selectedTrigger();
    if (trigger == nullptr) return;
    // The manager must let go of the trigger before it is freed, because the refresh reads the
    // names of the triggers it still lists.
    manager_.remove(trigger);
    delete trigger;
    refresh();
}

void WTriggerMenu::onMoveUp(ButtonPressEvent*) {
    const std::int32_t i = list_->getSelectedIndex();
    if (i < 1) return;
    // Two neighbours trade places: moving up row 3 exchanges rows 2 and 3, and the selection then
    // goes to row 2 with the moved trigger.
    manager_.reverseTriggers(i - 1, i);
    refresh();
    list_->selectIndex(i - 1, true);
}

void WTriggerMenu::onMoveDown(ButtonPressEvent*) {
    const std::int32_t i = list_->getSelectedIndex();
    // The size is made signed before one is taken off, so an empty list gives -1 and not a huge
    // number.
    if (i < 0 || i >= static_cast<std::int32_t>(list_->items().size()) - 1) return;
    manager_.reverseTriggers(i, i + 1);
    refresh();
    list_->selectIndex(i + 1, true);
}

void WTriggerMenu::onLoad(ButtonPressEvent*) {
    auto* dialog = new WFileDialog(getRoot(), String("Open Trigger File"), String(kTriggerFilePath), false);
    // Any other result leaves the manager's triggers untouched.
    if (dialog->execute() != DialogResult::kOpen) return;
    loadFrom(dialog->resultPath());
}

void WTriggerMenu::onSave(ButtonPressEvent*) {
    auto* dialog = new WFileDialog(getRoot(), String("Save Trigger File"), String(kTriggerFilePath), true);
    if (dialog->execute() != DialogResult::kSave) return;
    saveTo(dialog->resultPath());
}

void WTriggerMenu::loadFrom(const String& path) {
    // The refresh follows whatever the load did, so the rows match the manager even if nothing was
    // read.
    triggerfile::load(path, manager_);
    refresh();
}

void WTriggerMenu::saveTo(const String& path) {
    // The writer uses the path passed to it and not the one captured from outside, so saveFile
    // decides where the data goes. It captures this, so it must run while the dialog exists.
    saveFile(getRoot(), path, [this](const String& at) { return triggerfile::save(at, manager_); });
}
