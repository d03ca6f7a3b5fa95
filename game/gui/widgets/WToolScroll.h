#pragma once
// A vertically scrolling strip: its visible children stand one below the
// other, 2 pixels apart, and the strip scrolls them by a left-button drag and
// by the mouse wheel. Hidden children keep their place but take no room.

#include <cstdint>

#include "engine/gui/WWindow.h"

class WToolScroll : public WWindow {
public:
    /// Pixels one wheel notch scrolls.
    static constexpr std::int32_t kWheelStep = 60;

    WToolScroll(WWindow* parent, const Rect& rect);
    ~WToolScroll() override;

    void draw(DrawContext& context) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    /// A heading that collapses or expands moves everything below it.
    void onChildResized(const Point& childSize) override;

    /// Stacks the children from the scroll offset, clamped to the content.
    void layout() override;

    std::int32_t contentHeight() const { return contentHeight_; }
    std::int32_t largestOffset() const { return largestOffset_; }
    std::int32_t scrollOffset() const { return scrollOffset_; }
    /// The offset the next layout starts from (it clamps).
    void setScrollOffset(std::int32_t offset) { scrollOffset_ = offset; }

protected:
    /// While set, a child's change of size does not lay the strip out (a
    /// rebuild lays it out once at the end).
    bool layoutSuspended_ = false;

private:
    std::int32_t dragAnchor_ = 0;
    std::int32_t contentHeight_ = 0;
    std::int32_t largestOffset_ = 0;
    std::int32_t scrollOffset_ = 0;
};
