/*
 * Paints a list row as one filled rectangle of its colour and turns a mouse release into a choice.
 * Entering and leaving only invalidate the row; the next draw calls swatchRect, which reads the
 * hover state afresh, so the size follows the mouse without a copy of that state here.
 */
#include "common/WColorItem.h"

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WPullDown.h"

namespace {

constexpr std::int32_t kColorItemInset = 8;
constexpr std::int32_t kColorItemShrink = 2;

}  // namespace

WColorItem::WColorItem(const Point& size, const EventCallback& onSelect, const EventCallback& onActivate)
    : WListItem(size, onSelect, onActivate) {}

WColorItem::~WColorItem() = default;

Rect WColorItem::swatchRect() const {
    Rect r(0, 0, width(), height());
    // A 100 x 20 row that is inset gives (10, 2, 90, 18) at rest and (8, 0, 92, 20) under the
    // mouse.
    if (inset) {
        r.left += kColorItemInset;
        r.right -= kColorItemInset;
    }
    if (!hasState(kHovered)) {
        r.left += kColorItemShrink;
        r.top += kColorItemShrink;
        r.right -= kColorItemShrink;
        r.bottom -= kColorItemShrink;
    }
    return r;
}

void WColorItem::draw(DrawContext& context) {
    constexpr int kFilled = 1;
    context.rect(swatchRect(), colorToBytes(color, 255), kFilled, nullptr);
}

void WColorItem::onMouseEnter(const Point&) { invalidate(); }

void WColorItem::onMouseLeave() { invalidate(); }

bool WColorItem::onMousePress(const Point&, std::uint8_t, std::uint16_t) { return true; }

bool WColorItem::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    activate();
    return true;
}

void WColorItem::activate() {
    WListItem::activate();
    // Last: a panel closed without a window manager deletes this row at once.
    if (auto* panel = dynamic_cast<WPullDown*>(parent())) panel->close(controls::kCancelResult);
}
