#pragma once
// A list item that shows a colour swatch: the preset swatches of the segment
// colour picker and the colour lists of the editors.

#include <cstdint>

#include "engine/gui/WListBox.h"
#include "engine/image/Color.h"

class WColorItem : public WListItem {
public:
    WColorItem(const Point& size, const EventCallback& onSelect, const EventCallback& onActivate);
    ~WColorItem() override;

    void draw(DrawContext& context) override;

    ColorVector color;
    /// The place of the colour in the owner's table.
    std::int32_t index = 0;
    std::uint8_t flag = 0;
};
