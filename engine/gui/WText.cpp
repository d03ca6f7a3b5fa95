#include "engine/gui/WText.h"

#include "engine/gui/ControlSupport.h"
#include "engine/style/Style.h"

WText::WText(WWindow* parent, const Rect& rect, const String& text, int textFlags)
    : WText(parent, rect, text, nullptr, textFlags) {
    labelFont_ = controls::styleOf(*this).font_console;
}

WText::WText(WWindow* parent, const Rect& rect, const String& text, Font* font, int textFlags)
    : WWindow(parent, rect), textFlags_(textFlags), labelFont_(font) {
    setAttribute(kMouseTransparent, true);
    setColor(controls::styleOf(*this).color_windowText);
    WWindow::setText(text);
}

WText::~WText() = default;

void WText::setTextFlags(int flags) {
    if (textFlags_ == flags) return;
    textFlags_ = flags;
    invalidate();
}

void WText::draw(DrawContext& context) {
    controls::styleOf(*this).drawText(context, labelFont_, color(), Rect(0, 0, width(), height()), text(), textFlags_,
                                      false);
}
