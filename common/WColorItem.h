#pragma once
// A list row that shows a colour: the preset swatches of the segment colour
// picker and the rows of the game's colour drop list. The colour under the
// mouse shows larger; a release on the row chooses it.

#include <cstdint>

#include "engine/gui/WListBox.h"
#include "engine/image/Color.h"

class WColorItem : public WListItem {
public:
    WColorItem(const Point& size, const EventCallback& onSelect, const EventCallback& onActivate);
    ~WColorItem() override;

    /// The colour over the row (8 pixels in from each side when inset),
    /// 2 pixels smaller on every side unless the mouse is over it.
    void draw(DrawContext& context) override;
    void onMouseEnter(const Point& point) override;
    void onMouseLeave() override;
    /// Taken and ignored: the release chooses.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Posts through onActivate, then closes the drop list it sits in (16).
    void activate() override;

    /// The rectangle the colour fills, in the row's coordinates.
    Rect swatchRect() const;

    ColorVector color;
    /// The place of the colour in the owner's table.
    std::int32_t index = 0;
    /// Leaves 8 pixels clear at each side of the row.
    bool inset = false;
};
