#pragma once
// Text widgets: WText, the static label (the window's text in one font and
// colour, aligned or word-wrapped, never taking the mouse), and WTextList, a
// scrolling pane of marked-up text with a scroll bar on its right that can
// stay pinned to the end while text is appended. The pane scrolls by whole
// lines and shows only whole lines: a line cut at the pane's foot is hard to
// read and easy to take for the last.

#include <cstdint>

#include "engine/gui/WWindow.h"

class MarkupLayout;
class ScrollEvent;
class WScrollBar;

class WText : public WWindow {
public:
    /// The style's console font and window-text colour.
    WText(WWindow* parent, const Rect& rect, const String& text, int textFlags);
    WText(WWindow* parent, const Rect& rect, const String& text, Font* font, int textFlags);
    ~WText() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Never: the window under a label takes its mouse input.
    bool contains(const Point&) const override { return false; }
    /// Stores the font without repainting.
    void setFont(Font* font) override { labelFont_ = font; }
    void onTextChanged() override { invalidate(); }

    void setTextFlags(int flags);
    int textFlags() const { return textFlags_; }
    Font* labelFont() const { return labelFont_; }

private:
    int textFlags_;
    Font* labelFont_;
};

class WTextList : public WWindow {
public:
    static constexpr std::int32_t kScrollBarWidth = 11;
    /// Pixels one press of the scroll bar's arrows moves a pane that glides.
    static constexpr std::int32_t kLineStep = 10;
    /// Pixels one wheel notch scrolls.
    static constexpr std::int32_t kWheelStep = 30;

    WTextList(WWindow* parent, const Rect& rect, Font* font);
    /// Deletes the layout when it owns it; the scroll bar goes with the children.
    ~WTextList() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// setText(text, 0).
    void setText(const String& text) override { setText(text, 0); }
    /// The layout's font; lines already laid out are not measured again.
    void setFont(Font* font) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    /// After a resize: the scroll bar to the right edge, the wrap width to what is left.
    void layout() override;

    /// setText mode 2: appends, the view where it was.
    static constexpr int kAppendInPlace = 2;

    /// Mode 0 replaces the text and scrolls to the top, 1 replaces it and
    /// keeps a pinned view at the end, 2 appends without moving the view.
    /// Answers whether the last line is still open (text appended next continues it).
    bool setText(const String& text, int mode);
    bool isLastLineOpen() const;
    /// Appends, continuing the last line unless it ended with a line feed; modes as for setText.
    void append(const String& text, int mode);
    /// Pins the view when the offset reaches the last page. By whole lines
    /// the view moves to a line's top, no further than asked and at least a
    /// line toward it.
    void setScrollOffset(std::int32_t offset);
    /// By whole lines (the default) the view starts at a line's top, shows no
    /// line its foot would cut and its scroll bar counts lines; otherwise it
    /// glides by pixels, as a roller of credits does.
    void setWholeLines(bool wholeLines);
    bool wholeLines() const { return wholeLines_; }
    /// The text's colour from here on (the window's too): the layout draws
    /// the text, so a colour kept on the window alone would never show.
    void setColor(const ColorVector& colour) override { setColor(colour, false); }
    /// As setColor; with alsoScrollBar the bar's colour too.
    void setColor(const ColorVector& colour, bool alsoScrollBar);
    void setVerticalCentre(bool centre) { centreVertically_ = centre; }
    /// The scroll bar's scroll events.
    void onScroll(ScrollEvent* event);

    MarkupLayout& markup() const { return *layout_; }
    WScrollBar* scrollBar() const { return scrollBar_; }
    std::int32_t scrollOffset() const { return scrollOffset_; }
    bool isPinnedToEnd() const { return pinnedToEnd_; }
    /// The largest offset: by whole lines the top of the first line from
    /// which the rest fits in the pane (of the last line when it alone does
    /// not fit); gliding, content height less the pane height; at least 0.
    std::int32_t scrollLimit() const;

    /// Below 1 the text is drawn translucent.
    float alpha = 1.0f;
    bool ownsLayout = true;

private:
    void updateScroll();
    /// Shows the bar unless everything fits and its scroller is not set to show anyway.
    void showScrollBarAsNeeded();
    /// The first line of the last page: the rest from it fits in the pane.
    std::int32_t lastPageLine() const;
    /// The line holding the content row, and the row a line starts at.
    std::int32_t lineAt(std::int32_t row) const;
    std::int32_t lineTop(std::int32_t line) const;

    WScrollBar* scrollBar_;
    MarkupLayout* layout_;
    bool centreVertically_ = true;
    std::int32_t scrollOffset_ = 0;
    bool pinnedToEnd_ = true;
    bool wholeLines_ = true;
};
