/*
 * Scrolls by moving the children themselves: the drag and the wheel change scrollOffset_ and call
 * layout(), which clamps it and restacks the children. A child's resize restacks them too, unless
 * a subclass has set layoutSuspended_.
 */
#include "game/gui/widgets/WToolScroll.h"

#include <algorithm>

#include "engine/gui/ControlSupport.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"

WToolScroll::WToolScroll(WWindow* parent, const Rect& rect) : WWindow(parent, rect) { layout(); }

WToolScroll::~WToolScroll() = default;

void WToolScroll::layout() {
    std::int32_t content = 2;
    for (WWindow* child = firstChild(); child != nullptr; child = child->next()) {
        if (child->isVisible()) content += child->height() + 2;
    }
    // Each visible child adds its height plus a gap of 2 after the first 2. Children of 20 and 30
    // give 2 + 22 + 32 = 56, so a strip 40 high scrolls by at most 16.
    contentHeight_ = content;
    largestOffset_ = std::max(0, content - height());
    scrollOffset_ = std::clamp(scrollOffset_, 0, largestOffset_);
    std::int32_t y = 2 - scrollOffset_;
    for (WWindow* child = firstChild(); child != nullptr; child = child->next()) {
        if (child->rect().top != y) child->moveTo(Point(child->rect().left, y));
        if (child->isVisible()) y += child->height() + 2;
    }
    invalidate();
}

void WToolScroll::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
}

bool WToolScroll::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    captureMouse();
    dragAnchor_ = point.y;
    return true;
}

bool WToolScroll::onMouseMove(const Point& point, std::uint16_t) {
    if (!hasWindowFlag(kCaptured)) return true;
    // The release may have happened outside the program's window.
    if (!isKeyDown(controls::kLeftButton)) {
        releaseMouse();
        return true;
    }
    // The anchor follows the pointer, so each move adds just the distance since the last one;
    // dragging up scrolls down.
    scrollOffset_ += dragAnchor_ - point.y;
    dragAnchor_ = point.y;
    layout();
    return true;
}

bool WToolScroll::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    releaseMouse();
    return true;
}

bool WToolScroll::onMouseWheel(const Point&, float delta, std::uint16_t) {
    if (hasWindowFlag(kCaptured)) return true;
    // A positive delta scrolls towards the top.
    scrollOffset_ -= static_cast<std::int32_t>(delta * static_cast<float>(kWheelStep));
    layout();
    return true;
}

void WToolScroll::onChildResized(const Point&) {
    if (!layoutSuspended_) layout();
}
