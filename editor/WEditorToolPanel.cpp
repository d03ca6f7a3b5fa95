/*
 * Fills its whole area with the style's window colour and writes the title into the top strip;
 * without a style it paints nothing. It starts hidden, so another window has to show it.
 */
#include "editor/WEditorToolPanel.h"

#include "engine/style/Style.h"

WEditorToolPanel::WEditorToolPanel(WWindow* parent, const Rect& rect, const String& title) : WWindow(parent, rect) {
    setText(title);
    setAttribute(kConsumesMouse, true);
    hide();
}

WEditorToolPanel::~WEditorToolPanel() = default;

void WEditorToolPanel::draw(DrawContext& context) {
    if (Style* drawStyle = style()) {
        drawStyle->fillRect(context, Rect(0, 0, width(), height()), drawStyle->color_windowFill, true);
        drawStyle->drawText(context, nullptr, drawStyle->color_windowText, Rect(5, 5, width() - 5, 25), text(), 0,
                            false);
    }
}
