#pragma once
// The game's list box: the toolkit's list of WStdItem rows over a darkened
// strip of the screen's own picture instead of the window fill.

#include "engine/gui/WListBox.h"

class WQELListBox : public WListBox {
public:
    /// Alpha of the black laid under the rows.
    static constexpr std::uint8_t kGroundAlpha = 96;

    WQELListBox(WWindow* parent, const Rect& rect);
    ~WQELListBox() override;

    void draw(DrawContext& context) override;
    /// The parent's picture shows through the darkened ground.
    bool isTransparent() const override { return true; }
};
