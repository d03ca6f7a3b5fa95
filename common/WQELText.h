#pragma once
// The game's text widgets: static texts in the game's fonts and colours,
// selectable texts with a highlight colour and a second column, and texts
// that highlight while the mouse is over them.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WText.h"

/// A static text in "font_console" and "color_consoleGreen".
class WQELText : public WText {
public:
    WQELText(WWindow* parent, const Rect& rect, const String& text, int flags);
    ~WQELText() override;

    /// The text, on its dark strip when it has one.
    void draw(DrawContext& context) override;

    /// A left-aligned text laid over a picture (a portrait) is drawn on a
    /// dark strip as long as the text, or its colour may read on nothing.
    bool darkStrip = false;
};

/// "font_medium" in "color_qelText".
class WQELMediumText : public WQELText {
public:
    WQELMediumText(WWindow* parent, const Rect& rect, const String& text, int flags);
};

/// "font_large" in "color_qelText".
class WQELLargeText : public WQELText {
public:
    WQELLargeText(WWindow* parent, const Rect& rect, const String& text, int flags);
};

/// "font_lite" in "color_qelText".
class WQELLiteText : public WQELText {
public:
    WQELLiteText(WWindow* parent, const Rect& rect, const String& text, int flags);
};

/// A clickable text: a press plays the text sound and posts a WindowEvent
/// naming the widget through onSelect. The owner highlights what it selected.
class WQELSelectText : public WQELText {
public:
    static constexpr const char* kClickSound = "sound/game/BUTN_Text.wav";

    WQELSelectText(WWindow* parent, const Rect& rect, const EventCallback& onSelect, const String& text, int flags);
    ~WQELSelectText() override;

    void draw(DrawContext& context) override;
    /// Visible and inside: the whole rectangle takes the mouse.
    bool contains(const Point& point) const override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    // Each stores and repaints only when the value differs.
    void setHighlighted(bool highlighted);
    void setHiliteColor(const ColorVector& color);
    void setNormalColor(const ColorVector& color);
    void setHiliteText(const String& text);

    bool isHighlighted() const { return highlighted_; }
    const ColorVector& hiliteColor() const { return hiliteColor_; }
    const ColorVector& normalColor() const { return normalColor_; }
    const String& hiliteText() const { return hiliteText_; }

    /// Where the second column starts; 0 shows no second column.
    std::int32_t hiliteTextX = 0;

protected:
    void postSelect();

private:
    bool highlighted_ = false;
    ColorVector hiliteColor_;
    ColorVector normalColor_;
    String hiliteText_;
    EventCallback onSelect_;
};

/// The screens that build it give it its font.
class WQELSelectTextLarge : public WQELSelectText {
public:
    using WQELSelectText::WQELSelectText;
};

/// Highlighted while the mouse is over it; posts on release, silently.
class WQELHiliteText : public WQELSelectText {
public:
    using WQELSelectText::WQELSelectText;

    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void onMouseEnter(const Point& point) override;
    void onMouseLeave() override;
};
