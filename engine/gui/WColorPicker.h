#pragma once
// The colour picker: the RGB/HSV conversions, the "color changed" event and
// WColorPicker, a square field and a bar on which the three components of a
// colour are chosen by position, in six arrangements of R, G, B or H, S, V.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Color.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class Image;

/// Hue in turns (0 to 1); a hue of a turn or more counts as 0 and a negative
/// (or not finite) hue gives black.
ColorVector hsvToRgb(float hue, float saturation, float value);
/// Hue in turns; black and greys have hue 0 and saturation 0.
void rgbToHsv(const ColorVector& color, float& hue, float& saturation, float& value);
/// The bar's value at a position (0 top, 1 bottom); the extended bar runs to
/// 2.5 over its top quarter.
float barValueFromPosition(bool extended, float position);
float barPositionFromValue(bool extended, float value);
/// Each component times 255, truncated and clamped to 0..255.
Color colorToBytes(const ColorVector& color, std::uint8_t alpha);

class ColorChangedEvent final : public WindowEvent {
public:
    ColorChangedEvent(WWindow* source, const ColorVector& color) : WindowEvent(source), color(color) {}

    /// The type "color changed".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<ColorChangedEvent>(*this); }

    ColorVector color;
};

class WColorPicker : public WWindow {
public:
    /// Modes: the components on the field's x, its y and the bar.
    enum Mode : std::int32_t {
        RedBar = 0,         ///< x green, y blue, bar red
        GreenBar = 1,       ///< x blue, y red, bar green
        BlueBar = 2,        ///< x red, y green, bar blue
        HueBar = 3,         ///< x saturation, y value, bar hue
        SaturationBar = 4,  ///< x hue, y value, bar saturation
        ValueBar = 5,       ///< x hue, y saturation, bar value
    };

    /// 295 x 264 at the position; posts ColorChangedEvent while dragged.
    WColorPicker(WWindow* parent, const Point& position, const ColorVector& color, const EventCallback& onChange,
                 std::int32_t mode, bool extended, bool hasBar);
    ~WColorPicker() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return false; }
    /// Moves the positions to show the colour; posts nothing.
    void setColor(const ColorVector& color) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Shows the same colour in another arrangement; posts nothing.
    void setMode(std::int32_t mode);
    /// The colour from the positions and the mode.
    void computeColor();

    std::int32_t mode() const { return mode_; }
    const ColorVector& color() const { return color_; }
    Point point() const { return point_; }
    std::int32_t barPos() const { return barPos_; }
    std::int32_t dragMode() const { return dragMode_; }
    const Rect& fieldRect() const { return fieldRect_; }
    const Rect& barRect() const { return barRect_; }
    Image* pickerImage() const { return pickerImage_.get(); }
    Image* notchImage() const { return notchImage_.get(); }

private:
    /// The colour of field position (fx, fy) with the bar at bv.
    ColorVector colorAt(float fx, float fy, float bv) const;
    /// The current colour with its bar component replaced by bv.
    ColorVector barColorAt(float bv) const;
    void clampPositions();
    void onTimer(TimerTickEvent* event);
    void postChange();

    Ref<Image> pickerImage_;
    Ref<Image> notchImage_;
    Rect fieldRect_{2, 2, 262, 262};
    Rect barRect_{273, 2, 293, 262};
    Point point_;
    std::int32_t barPos_ = 0;
    ColorVector color_;
    std::int32_t dragMode_ = 0;
    bool extended_;
    bool hasBar_;
    RepeatTimer fieldTimer_;
    RepeatTimer barTimer_;
    EventCallback onChange_;
    std::int32_t mode_;
};
