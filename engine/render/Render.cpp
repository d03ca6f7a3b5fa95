/*
 * Holds a reference to its display for its whole lifetime and derives the draw offset from the
 * view rectangle and the centring flag. Both setters recompute it, so they may be called in either
 * order.
 */
#include "engine/render/Render.h"

#include "engine/display/Display.h"

Render::Render(Display* display) : display_(display) {
    if (display_ != nullptr) display_->retain();
}

Render::~Render() {
    if (display_ != nullptr) display_->release();
}

String Render::className() const { return String("Render"); }

void Render::setViewRect(const Rect& rect) {
    viewRect_ = rect;
    updateDrawOffset();
}

void Render::setCentredView(bool centred) {
    centred_ = centred;
    updateDrawOffset();
}

void Render::updateDrawOffset() {
    if (centred_) {
        // Half the view's size; its position plays no part here.
        drawOffset_ =
            Point(static_cast<std::int32_t>(viewRect_.width() / 2), static_cast<std::int32_t>(viewRect_.height() / 2));
    } else {
        // Negating INT32_MIN would overflow; such a view is clamped instead.
        auto negate = [](std::int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; };
        // A view at left 100, top 50 gives (-100, -50).
        drawOffset_ = Point(negate(viewRect_.left), negate(viewRect_.top));
    }
}

String RenderDevice::className() const { return String("RenderDevice"); }
