/*
 * Edits one live trigger through a list that shows either its conditions or its actions, as mode_
 * says. Handlers change the trigger first and then call refresh, which rebuilds the rows from it,
 * so a row number and an index into propertiesShown mean the same property. For an edit the
 * property leaves the trigger, belongs to the property dialog while that runs, and comes back
 * through getProperty to be added again.
 */
#include <vector>

#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "script/Trigger.h"
#include "script/TriggerProperty.h"
#include "script/editor/TriggerMenuParts.h"
#include "script/editor/WTriggerMenu.h"

namespace {

// The result is a list of pointers returned by value, so callers fetch it anew after a change. A
// mode other than 1 reads as the conditions.
std::vector<TriggerProperty*> propertiesShown(Trigger& trigger, std::int32_t mode) {
    return mode == 1 ? trigger.getActions() : trigger.getConditions();
}

}  // namespace

WEditTriggerMenu::WEditTriggerMenu(WWindow* parent, const Rect& rect, Trigger& trigger)
    : WDialog(parent, rect, String("Edit Trigger")), trigger_(trigger) {
    using triggermenu::columnButton;
    const std::int32_t w = width();
    const std::int32_t h = height();
    columnButton(this, 30, EventCallback(this, &WEditTriggerMenu::onNew), "New...");
    columnButton(this, 60, EventCallback(this, &WEditTriggerMenu::onEdit), "Edit...");
    columnButton(this, 90, EventCallback(this, &WEditTriggerMenu::onCopy), "Copy");
    columnButton(this, 120, EventCallback(this, &WEditTriggerMenu::onDelete), "Delete");
    columnButton(this, 150, EventCallback(this, &WEditTriggerMenu::onMoveUp), "Move Up");
    columnButton(this, 180, EventCallback(this, &WEditTriggerMenu::onMoveDown), "Move Down");
    triggermenu::okButton(this);
    name_ = new WEditBox(this, Rect(10, 30, w - 120, 50), trigger_.getName(),
                         EventCallback(this, &WEditTriggerMenu::onName));
    auto* group = new WGroupBox(this, Rect(10, 60, w - 210, 85));
    conditionsBox_ = new WCheckBox(group, Rect(0, 0, 100, 20), EventCallback(this, &WEditTriggerMenu::onModeChosen),
                                   String("Conditions"), false);
    actionsBox_ = new WCheckBox(group, Rect(100, 0, 200, 20), EventCallback(this, &WEditTriggerMenu::onModeChosen),
                                String("Actions"), false);
    // Matches the initial mode_ of 0, so the boxes agree with the first list shown.
    group->selectCheckBox(conditionsBox_);
    preserve_ = new WCheckBox(this, Rect(w - 200, 60, w - 120, 80), EventCallback(this, &WEditTriggerMenu::onPreserve),
                              String("Preserve"), trigger_.isRepeating());
    list_ = new WListBox(this, Rect(10, 90, w - 120, h - 10));
    refresh();
}

WEditTriggerMenu::~WEditTriggerMenu() = default;

void WEditTriggerMenu::draw(DrawContext& context) {
    WDialog::draw(context);
    triggermenu::drawListFrame(*this, context, list_->rect());
}

void WEditTriggerMenu::setMode(std::int32_t mode) {
    // Values other than 1 fall back to the conditions, so mode_ stays 0 or 1.
    mode_ = mode == 1 ? 1 : 0;
    refresh();
}

void WEditTriggerMenu::refresh() {
    std::vector<String> texts;
    for (TriggerProperty* property : propertiesShown(trigger_, mode_)) {
        const String description = property->getDescription();
        // The mark is for actions: a blocking one described as Wait shows as "B Wait", while a
        // condition shows its plain description even if it is blocking.
        texts.push_back(mode_ == 1 && property->isBlocking() ? String("B ") + description : description);
    }
    triggermenu::fillList(list_, texts, EventCallback(this, &WEditTriggerMenu::onEdit));
}

// The count is signed so that the last row, count minus one, is -1 for an empty list and does not
// wrap round.
std::int32_t WEditTriggerMenu::shownCount() const {
    return static_cast<std::int32_t>(propertiesShown(trigger_, mode_).size());
}

TriggerProperty* WEditTriggerMenu::selectedProperty() const {
    const std::int32_t index = list_->getSelectedIndex();
    const std::vector<TriggerProperty*> shown = propertiesShown(trigger_, mode_);
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return nullptr;
    return shown[static_cast<std::size_t>(index)];
}

void WEditTriggerMenu::reverseShown(std::int32_t a, std::int32_t b) {
    if (mode_ == 1) {
        trigger_.reverseActions(a, b);
    } else {
        trigger_.reverseConditions(a, b);
    }
}

void WEditTriggerMenu::onNew(ButtonPressEvent*) {
    // A null property makes the dialog create one itself. The result of execute is not consulted,
    // so the property is added however the dialog was closed.
    auto* dialog = new WEditTriggerPropertyMenu(getRoot(), Rect(50, 50, 750, 550), nullptr, mode_ == 1);
    dialog->execute();
    if (TriggerProperty* property = dialog->getProperty()) trigger_.addProperty(property);
    refresh();
}

void WEditTriggerMenu::onEdit(Event*) {
    TriggerProperty* property = selectedProperty();
    if (property == nullptr) return;
    const std::int32_t place = list_->getSelectedIndex();
    // The property must leave the trigger before the dialog opens. The dialog owns it from then on
    // and destroys it when another class is picked, which would leave the trigger with a dangling
    // pointer. The row was read first because the later refresh replaces the rows.
    trigger_.removeProperty(property);
    auto* dialog = new WEditTriggerPropertyMenu(getRoot(), Rect(50, 50, 750, 550), property, mode_ == 1);
    dialog->execute();
    TriggerProperty* edited = dialog->getProperty();
    if (edited == nullptr) {
        refresh();
        return;
    }
    trigger_.addProperty(edited);
    refresh();
    // Back from the end of the list to where it was, selected.
    const std::int32_t last = shownCount() - 1;
    list_->selectIndex(last, true);
    // Each step swaps the property with its upper neighbour and selects it again, so the next step
    // moves the same one. With five properties and an edit at row 1 it goes from row 4 to 3, 2 and
    // 1.
    for (std::int32_t i = last; i > place; --i) onMoveUp(nullptr);
}

void WEditTriggerMenu::onCopy(ButtonPressEvent*) {
    TriggerProperty* property = selectedProperty();
    if (property == nullptr) return;
    // The trigger gets its own clone, so later edits to the copy leave the selected property
    // alone. A null clone adds nothing.
    if (TriggerProperty* copy = cloneTriggerProperty(*property)) trigger_.addProperty(copy);
    refresh();
}

void WEditTriggerMenu::onDelete(ButtonPressEvent*) {
    TriggerProperty* property = selectedProperty();
    if (property == nullptr) return;
    // Taken out before it is freed, so that the refresh does not meet a deleted property.
    trigger_.removeProperty(property);
    delete property;
    refresh();
}

void WEditTriggerMenu::onMoveUp(ButtonPressEvent*) {
    const std::int32_t i = list_->getSelectedIndex();
    // Covers both a missing selection and row 0, which has nothing above it.
    if (i < 1) return;
    reverseShown(i - 1, i);
    refresh();
    // The selection follows the moved property, so pressing the button again moves it further.
    list_->selectIndex(i - 1, true);
}

void WEditTriggerMenu::onMoveDown(ButtonPressEvent*) {
    const std::int32_t i = list_->getSelectedIndex();
    // With three rows, row 2 is the last and stays where it is.
    if (i < 0 || i >= shownCount() - 1) return;
    reverseShown(i, i + 1);
    refresh();
    list_->selectIndex(i + 1, true);
}

void WEditTriggerMenu::onName(TextChangedEvent* event) {
    (void)event;
    // The name goes to the trigger on each change of the text, without waiting for the Ok button.
    trigger_.setName(name_->getText());
}

void WEditTriggerMenu::onPreserve(CheckBoxChangeEvent*) { trigger_.setRepeating(preserve_->isChecked()); }

void WEditTriggerMenu::onModeChosen(CheckBoxChangeEvent* event) {
    // Switching may report a box being cleared as well as one being checked; acting on the checked
    // one alone keeps a cleared box from choosing its own mode.
    if (event == nullptr || !event->checked) return;
    if (event->window == conditionsBox_) setMode(0);
    if (event->window == actionsBox_) setMode(1);
}
