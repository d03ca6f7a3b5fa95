/*
 * Turns off the toolkit list's own background and paints a translucent black over the whole
 * rectangle instead.
 */
#include "common/WQELListBox.h"

#include "engine/display/DrawContext.h"

WQELListBox::WQELListBox(WWindow* parent, const Rect& rect) : WListBox(parent, rect) { drawBackground = false; }

WQELListBox::~WQELListBox() = default;

void WQELListBox::draw(DrawContext& context) {
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, kGroundAlpha), 1, nullptr);
}
