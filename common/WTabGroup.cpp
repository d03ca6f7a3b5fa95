/*
 * Shows a page by drawing the picture of whichever tab the group box has selected. The tabs draw
 * nothing themselves, so a new selection must invalidate the whole group and not just the tab that
 * was clicked.
 */
#include "common/WTabGroup.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"

// ---- WTabGroup -------------------------------------------------------------------

WTabGroup::WTabGroup(WWindow* parent, const Rect& rect) : WGroupBox(parent, rect) {}

WTabGroup::~WTabGroup() = default;

void WTabGroup::draw(DrawContext& context) {
    // The cast gives null when nothing is selected or the selected box is a plain check box, and
    // then nothing is drawn.
    const auto* tab = dynamic_cast<const WTab*>(current());
    if (tab != nullptr && tab->page() != nullptr) context.drawImage(tab->page(), Point(0, 0), nullptr, nullptr);
}

void WTabGroup::selectCheckBox(WCheckBox* box) {
    WGroupBox::selectCheckBox(box);
    invalidate();
}

// ---- WTab ------------------------------------------------------------------------

WTab::WTab(WWindow* parent, const Rect& rect, const EventCallback& onChange, const String& pictureName, bool checked)
    : WCheckBox(parent, rect, onChange, String(), checked) {
    page_ = imageFormatManager().getImage(pictureName, true);
    setPressSound(String(kPressSound));
    // A tab built checked is the group's selected one.
    if (checked) {
        // Runs after page_ is set, so the group finds the picture as soon as it redraws. Under a
        // parent that is no group box the tab is merely checked.
        if (auto* group = dynamic_cast<WGroupBox*>(parent)) group->selectCheckBox(this);
    }
}

WTab::~WTab() = default;

void WTab::draw(DrawContext&) {}

void WTab::setPressSound(const String& name) {
    checkSound = name;
    uncheckSound = name;
}
