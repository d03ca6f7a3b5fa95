/*
 * Edits one condition or action, held in property_. The registry's prototypes supply the class
 * names and are cloned when a class is picked, so they stay unchanged themselves. The property
 * describes itself into toolbar rows; an edited row goes back through applyProperty, and the
 * property is then described again so that the toolbar shows what it really holds. The caller
 * takes the result with getProperty after execute; a property not taken is destroyed with the
 * dialog.
 */
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WPullDown.h"
#include "game/gui/widgets/WToolBar.h"
#include "script/TriggerProperty.h"
#include "script/editor/TriggerMenuParts.h"
#include "script/editor/WTriggerMenu.h"

namespace {

/// The registry's classes of that kind the editor offers, in its order.
std::vector<TriggerProperty*> offeredClasses(bool isAction) {
    // These are borrowed pointers to the registry's prototypes: clone them, but do not delete or
    // edit them.
    std::vector<TriggerProperty*> offered;
    for (const auto& prototype : triggerPropertyRegistry())
        if (prototype->isAction() == isAction && !prototype->isHidden()) offered.push_back(prototype.get());
    return offered;
}

}  // namespace

WEditTriggerPropertyMenu::WEditTriggerPropertyMenu(WWindow* parent, const Rect& rect, TriggerProperty* property,
                                                   bool isAction)
    : WDialog(parent, rect, String(isAction ? "Edit Actions" : "Edit Conditions")),
      property_(property),
      isAction_(isAction) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    triggermenu::okButton(this);
    const std::vector<TriggerProperty*> offered = offeredClasses(isAction_);
    std::vector<String> names;
    for (TriggerProperty* prototype : offered) names.push_back(prototype->getName());
    // This comes before the names are completed and the controls built, since those read
    // property_. If no class is offered it stays null, which is why the handlers test it.
    if (!property_ && !offered.empty()) property_.reset(offered.front()->clone());
    if (property_) {
        // A hidden class is not offered, but its own name shows so that
        // opening it changes nothing until another class is picked.
        const String own = property_->getName();
        bool listed = false;
        for (const String& name : names) listed = listed || name == own;
        if (!listed) names.push_back(own);
    }
    if (isAction_) {
        // Conditions get no such box, so blocking_ stays null for them and later uses must test
        // it.
        blocking_ = new WCheckBox(this, Rect(w - 110, 30, w - 10, 50),
                                  EventCallback(this, &WEditTriggerPropertyMenu::onBlocking), String("Blocking"),
                                  property_ && property_->isBlocking());
    }
    classes_ = new WPullDownList(this, Rect(10, 30, w - 120, 50),
                                 EventCallback(this, &WEditTriggerPropertyMenu::onClassChosen));
    classes_->setEntries(names);
    if (property_) classes_->setSelectedText(property_->getName());
    toolBar_ = new WToolBar(this, Rect(10, 60, w - 120, h - 10),
                            EventCallback(this, &WEditTriggerPropertyMenu::onRowChanged), true);
    // Runs last because it writes into the toolbar made just above.
    fill();
}

WEditTriggerPropertyMenu::~WEditTriggerPropertyMenu() = default;

void WEditTriggerPropertyMenu::draw(DrawContext& context) {
    WDialog::draw(context);
    triggermenu::drawListFrame(*this, context, toolBar_->rect());
}

void WEditTriggerPropertyMenu::fill() {
    std::vector<ToolBarParam> rows;
    // Without a property the rows stay empty, which clears the toolbar.
    if (property_) property_->describe(rows, false);
    toolBar_->setParameters(rows, false);
}

void WEditTriggerPropertyMenu::onClassChosen(WindowEvent*) {
    const String chosen = classes_->getSelectedText();
    // Picking the present class again keeps the property with its edited fields, where a fresh
    // clone would put them back to the prototype's.
    if (property_ && property_->getName() == chosen) return;
    for (TriggerProperty* prototype : offeredClasses(isAction_)) {
        if (prototype->getName() != chosen) continue;
        // This destroys the old property, and its field values are not carried over. Pointers
        // obtained earlier from property() are invalid afterwards.
        property_.reset(prototype->clone());
        // The new clone brings its own blocking flag, so the box has to follow it.
        if (blocking_ != nullptr) blocking_->setChecked(property_ && property_->isBlocking(), false);
        fill();
        return;
    }
}

void WEditTriggerPropertyMenu::onBlocking(CheckBoxChangeEvent*) {
    if (property_ && blocking_ != nullptr) property_->setBlocking(blocking_->isChecked());
}

void WEditTriggerPropertyMenu::onRowChanged(ToolBarParamChangedEvent* event) {
    if (event == nullptr || !property_) return;
    ToolBarParam previous;
    property_->applyProperty(event->index, event->param, previous, false);
    // These fields decide which of the others the property shows.
    if (event->param.label == "Gui" || event->param.label == "used Skill") {
        // The set of rows may have changed, so the row numbers no longer match and updating a
        // single row would not be enough.
        fill();
        return;
    }
    // The value is read back from the property and not taken from the event, so a value it
    // adjusted shows as stored. The bounds test covers a description that has become shorter: with
    // 5 rows, index 5 is ignored.
    std::vector<ToolBarParam> rows;
    property_->describe(rows, false);
    if (event->index >= 0 && static_cast<std::size_t>(event->index) < rows.size())
        toolBar_->setParamValue(event->index, rows[static_cast<std::size_t>(event->index)]);
}
