/*
 * Implements text widgets that take their colours and fonts from the window's style when built.
 * The static ones differ only in those choices. The selectable ones keep a highlight flag, two
 * colours and a second text, whose setters repaint only on a real change, and report a selection
 * to their owner through a callback. The hover variant drives the same flag from the mouse and
 * moves the selection from press to release.
 */
#include "common/WQELText.h"

#include <algorithm>
#include <cstring>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"

// ---- Static texts ------------------------------------------------------------------

WQELText::WQELText(WWindow* parent, const Rect& rect, const String& text, int flags)
    : WText(parent, rect, text, flags) {
    const Style& style = controls::styleOf(*this);
    setColor(style.color_consoleGreen);
    setFont(style.font_console);
}

WQELText::~WQELText() = default;

void WQELText::draw(DrawContext& context) {
    if (Font* font = labelFont(); darkStrip && font != nullptr && !text().empty()) {
        constexpr std::int32_t kStripMargin = 1;
        // The strip starts at the left edge and adds one pixel for each side, but never passes the
        // widget: in a width of 200, an 80-pixel text gets 82 and a 199-pixel text gets 200. It is
        // painted first so the text lies on top.
        const std::int32_t length = std::min(width(), font->textSize(text()).x + 2 * kStripMargin);
        context.rect(Rect(0, 0, length, height()), Color(16, 16, 16, 255), 1, nullptr);
    }
    WText::draw(context);
}

WQELMediumText::WQELMediumText(WWindow* parent, const Rect& rect, const String& text, int flags)
    : WQELText(parent, rect, text, flags) {
    // The base constructor has already applied the console colour and font, so these calls must
    // come after it to replace them.
    const Style& style = controls::styleOf(*this);
    setColor(style.color_qelText);
    setFont(style.font_medium);
}

WQELLargeText::WQELLargeText(WWindow* parent, const Rect& rect, const String& text, int flags)
    : WQELText(parent, rect, text, flags) {
    const Style& style = controls::styleOf(*this);
    setColor(style.color_qelText);
    setFont(style.font_large);
}

WQELLiteText::WQELLiteText(WWindow* parent, const Rect& rect, const String& text, int flags)
    : WQELText(parent, rect, text, flags) {
    const Style& style = controls::styleOf(*this);
    setColor(style.color_qelText);
    setFont(style.font_lite);
}

// ---- Selectable texts ----------------------------------------------------------------

WQELSelectText::WQELSelectText(WWindow* parent, const Rect& rect, const EventCallback& onSelect, const String& text,
                               int flags)
    : WQELText(parent, rect, text, flags), onSelect_(onSelect) {
    setAttribute(kMouseTransparent, false);
    // The base constructor has set the colour by now, so this copies the console green. The
    // highlight starts equal to it, giving setHiliteColor a known value to compare with.
    normalColor_ = color();
    hiliteColor_ = normalColor_;
    setHiliteColor(controls::styleOf(*this).color_consoleSelect);
}

WQELSelectText::~WQELSelectText() = default;

bool WQELSelectText::contains(const Point& point) const { return WWindow::contains(point); }

// Replaces the inherited drawing entirely, so darkStrip has no effect here. Unhighlighted, the
// first column follows color() and the second normalColor_, so setNormalColor alone does not
// recolour the first; highlighted, both use hiliteColor_.
void WQELSelectText::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.drawText(context, labelFont(), highlighted_ ? hiliteColor_ : color(), Rect(0, 0, width(), height()), text(),
                   textFlags(), false);
    if (hiliteText_.empty() || hiliteTextX <= 0) return;
    style.drawText(context, labelFont(), highlighted_ ? hiliteColor_ : normalColor_,
                   Rect(hiliteTextX, 0, width(), height()), hiliteText_, textFlags(), false);
}

bool WQELSelectText::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    controls::playSound(String(kClickSound));
    postSelect();
    return true;
}

// The event is a local object, so a receiver must not keep its pointer after the post returns.
void WQELSelectText::postSelect() {
    WindowEvent event(this);
    onSelect_.post(&event);
}

void WQELSelectText::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    invalidate();
}

void WQELSelectText::setHiliteColor(const ColorVector& color) {
    if (hiliteColor_ == color) return;
    hiliteColor_ = color;
    invalidate();
}

void WQELSelectText::setNormalColor(const ColorVector& color) {
    if (normalColor_ == color) return;
    normalColor_ = color;
    invalidate();
}

// Lengths are compared first, so memcmp never reads past the shorter text. "Alpha" to "ALPHA"
// counts as a change and repaints.
void WQELSelectText::setHiliteText(const String& text) {
    // By content, whatever the program's case rule for names is.
    if (hiliteText_.length() == text.length() &&
        std::memcmp(hiliteText_.c_str(), text.c_str(), hiliteText_.length()) == 0) {
        return;
    }
    hiliteText_ = text;
    invalidate();
}

// ---- Hover texts ---------------------------------------------------------------------

bool WQELHiliteText::onMousePress(const Point&, std::uint8_t, std::uint16_t) { return true; }

// The press override neither clicks nor posts, which leaves the release as the sole trigger and
// makes one click post once.
bool WQELHiliteText::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    postSelect();
    return true;
}

void WQELHiliteText::onMouseEnter(const Point&) { setHighlighted(true); }

// Clears the same flag an owner may have set through setHighlighted, so a highlight given from
// outside ends when the mouse leaves.
void WQELHiliteText::onMouseLeave() { setHighlighted(false); }
