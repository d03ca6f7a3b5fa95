#pragma once
// One short-lived line of text over the world view: a hover label, a line
// said by an entity or a message line on the screen. It is shown and moved by
// its owner, hides itself after a delay when asked and fades out in two
// 50 ms steps before it closes itself.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/string/String.h"
#include "engine/time/TimeManager.h"

class WTextList;

class WPopupLine : public WWindow {
public:
    /// The text list's width; a centred line centres its text on the anchor within it.
    static constexpr std::int32_t kTextWidth = 300;
    static constexpr std::uint32_t kFadeStepMs = 50;

    /// Created hidden and mouse-transparent.
    explicit WPopupLine(WWindow* parent);
    ~WPopupLine() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    /// Builds the line's markup (alignment, colour tag, text) and places it.
    void setText(const String& text, const Point& at, std::uint32_t colour, bool centred);
    /// Sizes the line to its text and shows it at the anchor.
    void place(const Point& at, bool centred);
    /// Lays the text out anew, left-aligned and wrapped in the width given
    /// (the text list's, its scroll bar's room included), and shows it at the point.
    void showWrapped(const String& text, std::int32_t width, const Point& at);
    void cancelHide();
    /// A pending hide keeps its time.
    void hideAfter(std::uint32_t ms);
    void closeAfter(std::uint32_t ms);
    void fadeOut();
    /// The fade timer's step: 1.0, 0.5, 0 and then the line closes.
    void fadeStep(Event* event);

    WTextList* textList() const { return text_; }
    /// The text the last setText gave.
    const String& markupSource() const { return markupSource_; }
    /// The packed colour the last setText gave.
    std::uint32_t colour() const { return colour_; }
    bool isFading() const { return fadeTimer_.period != 0; }

    /// The World clock's millisecond after which the owner removes the line.
    std::int64_t expiry = 0;
    float alpha = 1.0f;

private:
    void onHideTimer(Event* event);

    std::int32_t textWidth_ = kTextWidth;

    WTextList* text_;
    RepeatTimer closeTimer_;
    RepeatTimer hideTimer_;
    RepeatTimer fadeTimer_;
    String markupSource_;
    std::uint32_t colour_ = 0;
};
