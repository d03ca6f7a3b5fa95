#pragma once
// The credits: a picture with a text that scrolls up by itself until its end,
// then closes; a key or a click closes it sooner. The credits roller also
// shows the two caption texts; the quotes roller shows the quotes in a
// narrower column at half the speed. Both run modally over the title menu.

#include <cstdint>

#include "engine/gui/WPicture.h"

class Font;
class WTextList;

/// What a roller shows: its picture, its text file, whether the language
/// filter applies, and its column, font and speed.
struct RollerLook {
    String picture;
    String textFile;
    bool filter = false;
    /// Left and right margins of the text column inside the picture.
    std::int32_t margin = 0;
    bool mediumFont = false;
    /// Pixels per millisecond.
    float speed = 0.03f;
};

class WCreditsRoller : public WPicture {
public:
    static constexpr float kSpeed = 0.03f;
    /// A text file is read up to this many bytes; the rest is left out.
    static constexpr std::int32_t kMaxTextBytes = 1 << 20;

    WCreditsRoller(WWindow* parent, const String& picture, const String& textFile, bool filter);
    ~WCreditsRoller() override;

    void tick() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Every key but Control closes.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    WTextList* textList() const { return list_; }
    float scrollPosition() const { return scroll_; }
    const String& textFile() const { return textFile_; }

protected:
    WCreditsRoller(WWindow* parent, const RollerLook& look);
    /// Scrolls by the time since the last tick; closes past the text's end.
    void advance();

private:
    String textFile_;
    std::int64_t lastTick_;
    WTextList* list_ = nullptr;
    float scroll_ = 0.0f;
    float speed_;
};

class WQuotesRoller : public WCreditsRoller {
public:
    static constexpr float kSpeed = 0.015f;
    static constexpr std::int32_t kMargin = 150;

    explicit WQuotesRoller(WWindow* parent);
    ~WQuotesRoller() override;

    void tick() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Every key but Shift closes.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
};

/// The credits button: Shift held the quotes, else Control held the
/// screenshot captions and then the render captions, else the credits; each
/// run modally on parent.
void runCreditsRollers(WWindow* parent);
