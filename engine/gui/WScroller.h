#pragma once
// Scrolling controls: WScroller (a vertical position within a range with a
// draggable knob sized by the visible fraction), WScrollBar (a scroller
// between an up and a down arrow) and WSlider (a value set by dragging a knob
// along a horizontal or vertical track).

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WindowEvent.h"
#include "engine/time/TimeManager.h"

class ButtonPressEvent;
class WImageButton;
class WScroller;

/// The scroller's integer position changed.
class ScrollEvent final : public EventOf<ScrollEvent> {
public:
    ScrollEvent(WScroller* source, std::int32_t position) : source(source), position(position) {}
    /// The type "scroll".
    static int eventType();

    WScroller* source;
    std::int32_t position;
};

/// A slider pressed or dragged: its value, its range and value / range.
class SliderChangedEvent final : public WindowEvent {
public:
    SliderChangedEvent(WWindow* slider, std::int32_t value, std::int32_t range)
        : WindowEvent(slider), value(value), range(range), fraction(fractionOf(value, range)) {}
    SliderChangedEvent(const SliderChangedEvent& other)
        : WindowEvent(other), value(other.value), range(other.range), fraction(fractionOf(value, range)) {}
    /// The type "slider changed".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<SliderChangedEvent>(*this); }

    static float fractionOf(std::int32_t value, std::int32_t range) {
        return range == 0 ? 0.0f : static_cast<float>(value) / static_cast<float>(range);
    }

    std::int32_t value;
    std::int32_t range;
    float fraction;
};

class WScroller : public WWindow {
public:
    static constexpr std::int32_t kMinimumKnob = 20;

    WScroller(WWindow* parent, const Rect& rect, const EventCallback& onScroll);
    ~WScroller() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// Recomputes the knob for the new height.
    void layout() override { updateKnob(); }

    /// Clamps into minimum .. maximum - page; posts a ScrollEvent when the
    /// integer position changes (whatever notify says).
    void setPosition(std::int32_t position, bool notify = true);
    void setMinimum(std::int32_t minimum);
    void setMaximum(std::int32_t maximum);
    /// Recomputes the knob; the position is not clamped and nothing is posted.
    void setPageSize(std::int32_t pageSize);
    void setLineStep(std::int32_t lineStep) { lineStep_ = lineStep; }

    /// max(minimum, maximum) - minimum.
    std::int32_t range() const;
    /// The page size limited to 1 .. range.
    std::int32_t effectivePage() const;
    /// What one arrow click moves: the line step limited to 1 .. page - 1.
    std::int32_t lineAmount() const;
    /// What one click on the track moves: a page less a line, at least 1.
    std::int32_t pageAmount() const;

    std::int32_t position() const { return position_; }
    std::int32_t minimum() const { return minimum_; }
    std::int32_t maximum() const { return maximum_; }
    std::int32_t pageSize() const { return pageSize_; }
    std::int32_t lineStep() const { return lineStep_; }
    bool allFits() const { return allFits_; }
    bool isDragging() const { return dragging_; }
    std::int32_t knobTop() const { return knobTop_; }
    std::int32_t knobHeight() const { return knobHeight_; }

    /// While false, a scroller whose content fits draws nothing.
    bool showWhenFitting = false;
    /// Drags post ScrollEvents as they go.
    bool notifyWhileDragging = true;

private:
    void updateKnob();
    void postScroll();

    EventCallback onScroll_;
    std::int32_t position_ = 0;
    std::int32_t lineStep_ = 1;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 100;
    std::int32_t pageSize_ = 10;
    bool allFits_ = false;
    bool dragging_ = false;
    std::int32_t dragOffset_ = 0;
    std::int32_t knobTop_ = 0;
    std::int32_t knobHeight_ = 0;
    std::int32_t dragStartPosition_ = 0;
    float displayedPosition_ = 0.0f;
};

class WScrollBar : public WWindow {
public:
    WScrollBar(WWindow* parent, const Rect& rect, const EventCallback& onScroll);
    ~WScrollBar() override;

    bool isTransparent() const override { return true; }
    /// Colours both arrows and the scroller too.
    void setColor(const ColorVector& color) override;
    void layout() override;

    /// The arrows' presses.
    void onUpArrow(ButtonPressEvent* event);
    void onDownArrow(ButtonPressEvent* event);

    WScroller* scroller() const { return scroller_; }
    WImageButton* upButton() const { return upButton_; }
    WImageButton* downButton() const { return downButton_; }

private:
    void step(std::int32_t direction);

    WScroller* scroller_;
    WImageButton* upButton_;
    WImageButton* downButton_;
};

class WSlider : public WWindow {
public:
    /// Placed at the position, 16 pixels across and range + 4 long.
    WSlider(WWindow* parent, const Point& position, std::int32_t range, std::int32_t value,
            const EventCallback& onChange, bool vertical);
    ~WSlider() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Clamps into 0 .. range and repaints; posts nothing.
    void setValue(std::int32_t value);
    std::int32_t value() const { return value_; }
    std::int32_t range() const { return range_; }
    bool isVertical() const { return vertical_; }

    String pressSound;
    String releaseSound;

private:
    /// Takes the value from the pointer and posts it.
    void track(const Point& point);

    std::int32_t value_ = 0;
    EventCallback onChange_;
    bool vertical_;
    std::int32_t range_;
};
