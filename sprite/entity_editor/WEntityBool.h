#pragma once
// The "Select Fields to Print" dialog: a check-box row per field of an
// entity (group headings as groups); ticking a row switches its column on in
// the caller's flags.

#include <cstdint>
#include <vector>

#include "engine/gui/WDialog.h"
#include "engine/map/EntityHandle.h"

class DrawContext;
class ToolBarParamChangedEvent;
class WToolBar;

class WEntityBool : public WDialog {
public:
    /// 280 x 590 at the position; every flag starts cleared. The flags belong to the caller.
    WEntityBool(WWindow* parent, const Point& position, EntityHandle entity, std::vector<std::uint8_t>* fieldFlags);
    ~WEntityBool() override;

    void draw(DrawContext& context) override;
    void onRowChanged(ToolBarParamChangedEvent* event);
    WToolBar* toolBar() const { return toolBar_; }

private:
    WToolBar* toolBar_ = nullptr;
    EntityHandle entity_;
    std::vector<std::uint8_t>* fieldFlags_;
};

/// Runs the dialog at (10, 10); true when it closed with Ok.
bool chooseFieldsToPrint(WWindow* parent, EntityHandle entity, std::vector<std::uint8_t>& fieldFlags);
