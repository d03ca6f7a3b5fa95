/*
 * Lets the user retype the map's size in regions of 256 units and applies it to the open World.
 * The constructor fills both boxes from the map's present bounds; onOk reads them back, refuses
 * counts out of range and otherwise resizes the grid before closing with kOk.
 */
#include "editor/WEditorResizeWorldWindow.h"

#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "game/world/World.h"

WEditorResizeWorldWindow::WEditorResizeWorldWindow(WWindow* parent)
    : WDialog(parent, Rect(100, 100, 400, 400), String("Resize Level")) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    auto* ok = new WButton(this, Rect(w - 140, h - 30, w - 80, h - 10),
                           EventCallback(this, &WEditorResizeWorldWindow::onOk), String("OK"));
    ok->isDefault = true;
    new WButton(this, Rect(w - 70, h - 30, w - 10, h - 10), EventCallback(this, &WWindow::closeCancel),
                String("Cancel"));
    Box3 bounds;
    if (theWorld != nullptr) bounds = theWorld->map.getBounds();
    new WText(this, Rect(10, 20, w - 40, 40), String("Map Width (regions):"), 0);
    // Bounds are in map units, so the span is divided by 256 to show regions: x from 0 to 1280
    // shows as 5.
    widthBox_ = new WIntBox(this, Rect(w - 35, 20, w - 12, 40), (bounds.x1 - bounds.x0) / 256, EventCallback());
    new WText(this, Rect(10, 50, w - 40, 70), String("Map Height (regions):"), 0);
    heightBox_ = new WIntBox(this, Rect(w - 35, 50, w - 12, 70), (bounds.z1 - bounds.z0) / 256, EventCallback());
}

WEditorResizeWorldWindow::~WEditorResizeWorldWindow() = default;

void WEditorResizeWorldWindow::onOk(ButtonPressEvent* event) {
    (void)event;
    // A box still being edited holds the typed text, not yet its value.
    widthBox_->commit();
    heightBox_->commit();
    const std::int32_t regionsWide = widthBox_->getValue();
    const std::int32_t regionsDeep = heightBox_->getValue();
    // Unchecked, a depth below 1 reaches the map's resize (which tests only
    // x and y) and a large count overflows when multiplied by 256.
    if (regionsWide < 1 || regionsWide > kMaxRegions || regionsDeep < 1 || regionsDeep > kMaxRegions) {
        errorBox(this, String("The level must be 1 to 256 regions wide and high."));
        return;
    }
    if (theWorld != nullptr) {
        const Box3 bounds = theWorld->map.getBounds();
        // The new grid starts at 0 in x and z whatever the old corner was, and keeps the old
        // vertical range. Three by two regions gives x 0 to 768 and z 0 to 512.
        theWorld->map.resizeGrid(Box3(0, bounds.y0, 0, regionsWide * 256, bounds.y1, regionsDeep * 256));
    }
    close(DialogResult::kOk);
}
