#pragma once
// A framed list of text lines with a vertical scroll bar. It only grows; a
// view at the end follows each new line, one scrolled away stays where the
// user left it. The developer log window shows the message log in one.

#include <cstdint>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"

class Font;
class ScrollEvent;
class WScrollBar;
class WScroller;

class WTextBox : public WWindow {
public:
    /// The scroll bar's strip at the right edge.
    static constexpr std::int32_t kBarWidth = 16;

    WTextBox(WWindow* parent, const Rect& rect);
    ~WTextBox() override;

    /// Appends the line; the bar appears once the lines no longer fit.
    void addLine(const String& line);
    /// Lines over a raised panel, clipped at the scroll bar's edge.
    void draw(DrawContext& context) override;

    const std::vector<String>& lines() const { return lines_; }
    WScrollBar* scrollBar() const { return scrollBar_; }
    WScroller* scroller() const;
    std::int32_t lineHeight() const { return lineHeight_; }

private:
    void onScroll(ScrollEvent* event);
    /// The scroller's last position (hi less the visible part).
    std::int32_t endPosition() const;

    std::vector<String> lines_;
    WScrollBar* scrollBar_ = nullptr;
    /// The style's console font; the style owns it.
    Font* font_ = nullptr;
    ColorVector textColor_{0.0f, 0.0f, 0.0f};
    std::int32_t lineHeight_ = 3;
};
