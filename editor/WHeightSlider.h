#pragma once
// The level editor's height column: a scrollable, zoomable window of height
// levels over colour bands. The left button chooses the editing level, the
// right button hides or shows levels (a drag flips a range), and with space
// held the left button scrolls and the right button zooms. Level 128 is
// shown as 0.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"

/// The editor's colour of a height band (map height units).
ColorVector heightBandColor(std::int32_t level);

class Style;

class WHeightSlider : public WWindow {
public:
    static constexpr std::uint8_t kLeftButtonKey = 1;
    static constexpr std::uint8_t kRightButtonKey = 2;
    static constexpr std::uint8_t kSpaceKey = 32;
    static constexpr std::int32_t kMinRows = 15;

    /// Sends its first change notification (level 128) from here.
    WHeightSlider(WWindow* parent, const Rect& rect, const EventCallback& onChange);
    ~WHeightSlider() override;

    std::int32_t getLevel() const { return base_ + index_; }
    /// Selects the level's row, the nearer end row when it is out of view; never scrolls.
    void setLevel(std::int32_t level);
    /// Scrolls the level into view when it is out of it, then selects it.
    void showLevel(std::int32_t level);

    void draw(DrawContext& context) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;

    std::int32_t index() const { return index_; }
    std::int32_t base() const { return base_; }
    std::int32_t count() const { return count_; }

private:
    float rowStep() const;
    std::int32_t rowAt(std::int32_t y) const;
    void notify();
    /// The text on a light plate, its middle row at the point, beginning
    /// there or ending there when drawn from the right.
    void drawLabel(DrawContext& context, Style& look, const String& text, const ColorVector& colour, Point at,
                   bool fromTheRight);
    static void flipLevel(std::int32_t level);

    std::int32_t index_ = 0;
    std::int32_t anchorLevel_ = 0;
    EventCallback onChange_;
    float baseExact_ = 110.0f;
    std::int32_t base_ = 110;
    float countExact_ = 80.0f;
    std::int32_t count_ = 80;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    bool zooming_ = false;
    static constexpr Color kLabelPlate = Color(236, 236, 226, 255);
};
