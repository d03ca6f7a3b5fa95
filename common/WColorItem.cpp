#include "common/WColorItem.h"

#include "engine/display/DrawContext.h"
#include "engine/gui/WColorPicker.h"

WColorItem::WColorItem(const Point& size, const EventCallback& onSelect, const EventCallback& onActivate)
    : WListItem(size, onSelect, onActivate) {}

WColorItem::~WColorItem() = default;

void WColorItem::draw(DrawContext& context) {
    constexpr int kFilled = 1;
    context.rect(Rect(0, 0, width(), height()), colorToBytes(color, 255), kFilled, nullptr);
}
