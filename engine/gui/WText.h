#pragma once
// Text widgets: WText, the static label (the window's text in one font and
// colour, aligned or word-wrapped, never taking the mouse).

#include <cstdint>

#include "engine/gui/WWindow.h"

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
