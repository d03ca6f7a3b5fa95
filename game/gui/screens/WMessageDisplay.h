#pragma once
// The message display over the game view: the newest lines, each dropped when
// its time on the mission clock has run out or when the lines no longer fit,
// and a history box of every line. The main window keeps one, hidden; the
// game's messages are shown by the game bar and the world view.

#include <cstdint>
#include <list>

#include "engine/gui/WWindow.h"

class Font;
class WTextBox;

class WCurrentTextBox : public WWindow {
public:
    WCurrentTextBox(WWindow* parent, const Rect& rect);
    ~WCurrentTextBox() override;

    /// Appends a line that expires the seconds after the mission clock's time.
    void addLine(const String& line, float seconds);
    /// Drops the oldest lines while the oldest has expired or the lines reach the bottom edge.
    void expireLines();

    /// The lines in the console green, oldest at the top, with no background.
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void tick() override { expireLines(); }
    void layout() override { expireLines(); }

    const std::list<String>& lines() const { return lines_; }
    std::int32_t lineHeight() const { return lineHeight_; }

private:
    std::list<String> lines_;
    /// Mission seconds at which each line expires, in the lines' order.
    std::list<float> expiryTimes_;
    /// The style's outlined console font; the style owns it.
    Font* font_ = nullptr;
    std::int32_t lineHeight_ = 3;
};

class WMessageDisplay : public WWindow {
public:
    WMessageDisplay(WWindow* parent, const Rect& rect);

    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }

    WTextBox* history() const { return history_; }
    WCurrentTextBox* current() const { return current_; }
    bool historyShown() const { return historyShown_; }

private:
    WTextBox* history_ = nullptr;
    WCurrentTextBox* current_ = nullptr;
    bool historyShown_ = false;
};
