/*
 * Lets the user pick one placeable entity class by name. The constructor fills the list from the
 * class registry, and chooseEntityClass runs the dialog and copies the selected row's text to the
 * caller. Ok and the rows' own callback both end in closeOk, so either way the result is read from
 * the list's selection.
 */
#include "sprite/entity_editor/WTypeSelector.h"

#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WListBox.h"
#include "engine/style/Style.h"
#include "game/entity/EntityRegistry.h"

namespace {
constexpr std::int32_t kClassRowHeight = 18;
}

WTypeSelector::WTypeSelector(WWindow* parent) : WDialog(parent, Rect(100, 100, 280, 500), String("Select Type")) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(10, h - 25, 80, h - 5), EventCallback(this, &WWindow::closeOk), String("Ok"));
    new WButton(this, Rect(100, h - 25, 170, h - 5), EventCallback(this, &WWindow::closeCancel), String("Cancel"));
    classList_ = new WListBox(this, Rect(5, 25, w - 5, h - 30));
    std::vector<WListItem*> rows;
    for (std::int32_t i = 0; i < entityClassCount(); ++i) {
        Entity::ClassType* type = entityClassAt(i);
        // Skipped classes leave no gap, so a row's index is not its registry index; the row's text
        // identifies the class.
        if (type == nullptr || (type->getClassFlags() & Entity::ClassType::kPlaceable) == 0) continue;
        rows.push_back(new WStdItem(Point(0, kClassRowHeight), nullptr, type->getClassName(), EventCallback(),
                                    EventCallback(this, &WWindow::closeOk), true, 0, false));
    }
    classList_->setItems(rows);
    classList_->selectIndex(0, true);
}

WTypeSelector::~WTypeSelector() = default;

void WTypeSelector::draw(DrawContext& context) {
    WDialog::draw(context);
    if (Style* look = style()) {
        const Rect r = classList_->rect();
        look->drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
    }
}

bool chooseEntityClass(WWindow* parent, String& className) {
    auto* dialog = new WTypeSelector(parent);
    const std::int32_t result = dialog->execute();
    bool chosen = false;
    if (result == DialogResult::kOk) {
        // With no row selected the cast gives null: className keeps its old value and the function
        // returns false, even after Ok.
        if (auto* row = dynamic_cast<WStdItem*>(dialog->classList()->getSelected())) {
            className = row->itemText();
            chosen = true;
        }
    }
    return chosen;
}
