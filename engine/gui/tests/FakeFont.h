#pragma once
// A font for layout tests: every character is 6 pixels wide (a space 4) and
// 10 high; drawing records each text with its pen and colour.

#include <string>
#include <vector>

#include "engine/font/Font.h"

namespace controltest {

class FakeFont : public Font {
public:
    static constexpr std::int32_t kWidth = 6;
    static constexpr std::int32_t kSpace = 4;
    static constexpr std::int32_t kHeight = 10;

    struct Drawn {
        Point pen;
        std::string text;
        ColorVector colour;
    };

    void* getExtra() const override { return nullptr; }
    std::int32_t getHeight() const override { return kHeight; }
    Point charSize(char c) const override { return Point(c == ' ' ? kSpace : kWidth, kHeight); }
    Point textSize(const String& text) const override {
        std::int32_t width = 0;
        for (const char c : text) width += charSize(c).x;
        return Point(width, kHeight);
    }
    std::int32_t drawChar(Image*, const Point& pen, char c, const Rect*) override {
        drawn.push_back({pen, std::string(1, c), colour_});
        return pen.x + charSize(c).x;
    }
    std::int32_t drawText(Image*, const Point& pen, const String& text, const Rect*) override {
        drawn.push_back({pen, std::string(text.c_str(), text.length()), colour_});
        return pen.x + textSize(text).x;
    }
    void setColour(const ColorVector& colour) override { colour_ = colour; }
    ColorVector getColour() const override { return colour_; }
    const String& getName() const override { return name_; }
    const String& getPath() const override { return name_; }

    /// Everything drawn, in order, as one string.
    std::string text() const {
        std::string all;
        for (const Drawn& d : drawn) all += d.text;
        return all;
    }

    std::vector<Drawn> drawn;

private:
    ColorVector colour_{1.0f, 1.0f, 1.0f};
    String name_;
};

/// Puts a test's font in a style's slot for a scope, then gives the slot its
/// own font back: the style releases the fonts it holds, and a lent one is
/// not its own.
class LentFont {
public:
    LentFont(Font*& slot, Font& font) : slot_(slot), own_(slot) { slot_ = &font; }
    ~LentFont() { slot_ = own_; }
    LentFont(const LentFont&) = delete;
    LentFont& operator=(const LentFont&) = delete;

private:
    Font*& slot_;
    Font* own_;
};

}  // namespace controltest
