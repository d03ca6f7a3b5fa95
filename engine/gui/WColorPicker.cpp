/*
 * Converts between colours and positions in a two-dimensional field and on a bar, and draws both
 * pixel by pixel. Two components of the colour come from point_ in the field and the third from
 * barPos_; mode_ decides which. setColor turns a colour into positions and posts nothing, while
 * computeColor goes the other way for the mouse handlers and draw. A drag posts a
 * ColorChangedEvent on each move, and a timer asks for the repaints meanwhile. Hue, saturation and
 * value are handled as fractions of 1.
 */
#include "engine/gui/WColorPicker.h"

#include <algorithm>
#include <cmath>

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/GuiColour.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"

namespace {

constexpr std::uint32_t kDragRepaintMs = 100;
// The bar's extended scale: its top quarter runs from 1 to 2.5.
constexpr float kExtendedSplit = 0.25f;
constexpr float kExtendedLower = 0.75f;
constexpr float kExtendedSpan = 1.5f;

// The picker's rectangles are small constants; their sizes fit an int32.
std::int32_t widthOf(const Rect& r) { return static_cast<std::int32_t>(r.width()); }
std::int32_t heightOf(const Rect& r) { return static_cast<std::int32_t>(r.height()); }

}  // namespace

ColorVector hsvToRgb(float hue, float saturation, float value) {
    // Grey is settled first: without saturation the hue does not matter, not even a NaN.
    if (saturation == 0.0f) return ColorVector(value, value, value);
    float h = hue * 360.0f;
    // A full turn or more becomes 0, which is red; larger hues are not wrapped round.
    if (h >= 360.0f) h = 0.0f;
    // A negative or not finite hue has no sector; the integer conversion
    // below would be undefined for it.
    if (!(h >= 0.0f)) return ColorVector(0.0f, 0.0f, 0.0f);
    h *= 0.016666668f;
    int i = static_cast<int>(std::floor(h));
    float f = h - static_cast<float>(i);
    // Hues just below a full turn round up to the sixth sector: that is red again.
    if (i >= 6) {
        i = 0;
        f = 0.0f;
    }
    // p is the lowest channel, while q falls and t rises through the sector. Hue 1/12 at full
    // saturation and value is 30 degrees: sector 0 with f 0.5, so t is 0.5 and the result is (1,
    // 0.5, 0).
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
        case 0:
            return ColorVector(value, t, p);
        case 1:
            return ColorVector(q, value, p);
        case 2:
            return ColorVector(p, value, t);
        case 3:
            return ColorVector(p, q, value);
        case 4:
            return ColorVector(t, p, value);
        case 5:
            return ColorVector(value, p, q);
        default:
            return ColorVector(0.0f, 0.0f, 0.0f);
    }
}

void rgbToHsv(const ColorVector& c, float& hue, float& saturation, float& value) {
    float max;
    float min;
    if (c.r > c.g) {
        max = c.r > c.b ? c.r : c.b;
        min = c.g > c.b ? c.b : c.g;
    } else {
        max = c.g > c.b ? c.g : c.b;
        min = c.r > c.b ? c.b : c.r;
    }
    value = max;
    const float d = max - min;
    saturation = max != 0.0f ? d / max : 0.0f;
    // Grey and black have no hue, so 0 is given. Leaving here also keeps a d of 0 out of the
    // divisions below.
    if (saturation == 0.0f) {
        hue = 0.0f;
        return;
    }
    float h;
    // The largest channel picks the part of the circle, counted in sixths: red lies around 0,
    // green around 2, blue around 4. (0, 0.5, 1) gives -0.5 + 4 = 3.5, so 210 degrees; (1, 0, 0.5)
    // gives -0.5, so -30, which becomes 330.
    if (c.r == max) {
        h = (c.g - c.b) / d;
    } else if (c.g == max) {
        h = (c.b - c.r) / d + 2.0f;
    } else {
        h = (c.r - c.g) / d + 4.0f;
    }
    h *= 60.0f;
    // Bounded: h is at least -60 here, so one step suffices; a loop on a
    // non-finite value would never end.
    if (h < 0.0f) h += 360.0f;
    hue = h * 0.0027777778f;
}

// The top of the bar is its highest value. On the extended scale position 0 gives 2.5, 0.25 gives
// 1, and 0.625 gives 0.375 / 0.75 = 0.5.
float barValueFromPosition(bool extended, float position) {
    const float r = 1.0f - position;
    if (!extended) return r;
    if (r > kExtendedLower) return 1.0f + (r - kExtendedLower) * kExtendedSpan / kExtendedSplit;
    return r / kExtendedLower;
}

// Inverse of barValueFromPosition: extended, 1.75 gives 1 - (0.75 + 0.125) = 0.125. Values off the
// scale give positions outside 0 to 1, which setColor limits.
float barPositionFromValue(bool extended, float value) {
    if (!extended) return 1.0f - value;
    if (value > 1.0f) return 1.0f - (kExtendedLower + (value - 1.0f) * kExtendedSplit / kExtendedSpan);
    return 1.0f - value * kExtendedLower;
}

Color colorToBytes(const ColorVector& c, std::uint8_t alpha) {
    // Color takes blue first, then green and red.
    return Color(guicolour::unitToByte(c.b), guicolour::unitToByte(c.g), guicolour::unitToByte(c.r), alpha);
}

int ColorChangedEvent::eventType() {
    static const int index = registerEventType("color changed");
    return index;
}

// ---- WColorPicker ------------------------------------------------------------------

WColorPicker::WColorPicker(WWindow* parent, const Point& position, const ColorVector& color,
                           const EventCallback& onChange, std::int32_t mode, bool extended, bool hasBar)
    : WWindow(parent, Rect(position.x, position.y, position.x + 295, position.y + 264)),
      pickerImage_(imageFormatManager().getImage(String("picker.zar"), true)),
      notchImage_(imageFormatManager().getImage(String("notch.zar"), true)),
      extended_(extended),
      hasBar_(hasBar),
      fieldTimer_(EventCallback(this, &WColorPicker::onTimer)),
      barTimer_(EventCallback(this, &WColorPicker::onTimer)),
      onChange_(onChange),
      mode_(mode) {
    ColorChangedEvent::eventType();
    // Differs from every colour in red, so the first setColor always places the positions.
    color_ = ColorVector(color.r + 1.0f, color.g, color.b);
    setColor(color);
}

WColorPicker::~WColorPicker() {
    // Both timers call back into this object, so they are stopped and their callbacks emptied
    // before it goes.
    controls::stopTimer(fieldTimer_);
    controls::stopTimer(barTimer_);
    fieldTimer_.callback = EventCallback();
    barTimer_.callback = EventCallback();
}

// onMouseMove does not ask for a repaint itself; this tick does, at the pace of kDragRepaintMs,
// since a repaint works out the field's pixels again.
void WColorPicker::onTimer(TimerTickEvent*) { invalidate(); }

void WColorPicker::postChange() {
    ColorChangedEvent event(this, color_);
    onChange_.post(&event);
}

// Both ends are allowed, so a position can equal the size and reach the fraction 1. A captured
// mouse can move outside the rectangles, which is why the handlers call this.
void WColorPicker::clampPositions() {
    point_.x = std::clamp(point_.x, 0, widthOf(fieldRect_));
    point_.y = std::clamp(point_.y, 0, heightOf(fieldRect_));
    barPos_ = std::clamp(barPos_, 0, heightOf(barRect_));
}

// The axes must match the switch in setColor, or a colour set from outside would be placed where
// another one is shown. In GreenBar mode, for example, x is blue and y is red in both. An unlisted
// mode acts as the value bar.
ColorVector WColorPicker::colorAt(float fx, float fy, float bv) const {
    switch (mode_) {
        case RedBar:
            return ColorVector(bv, fx, fy);
        case GreenBar:
            return ColorVector(fy, bv, fx);
        case BlueBar:
            return ColorVector(fx, fy, bv);
        case HueBar:
            return hsvToRgb(bv, fx, fy);
        case SaturationBar:
            return hsvToRgb(fx, bv, fy);
        default:
            return hsvToRgb(fx, fy, bv);
    }
}

// The current colour with only the bar's component replaced. A grey has hue 0, so its saturation
// bar runs towards red.
ColorVector WColorPicker::barColorAt(float bv) const {
    ColorVector c = color_;
    switch (mode_) {
        case RedBar:
            c.r = bv;
            return c;
        case GreenBar:
            c.g = bv;
            return c;
        case BlueBar:
            c.b = bv;
            return c;
        default:
            break;
    }
    float h, s, v;
    rgbToHsv(color_, h, s, v);
    if (mode_ == HueBar) return hsvToRgb(bv, s, v);
    if (mode_ == SaturationBar) return hsvToRgb(h, bv, v);
    return hsvToRgb(h, s, bv);
}

void WColorPicker::computeColor() {
    const float fx = static_cast<float>(point_.x) / static_cast<float>(widthOf(fieldRect_));
    const float fy = static_cast<float>(point_.y) / static_cast<float>(heightOf(fieldRect_));
    const float bv =
        barValueFromPosition(extended_, static_cast<float>(barPos_) / static_cast<float>(heightOf(barRect_)));
    color_ = colorAt(fx, fy, bv);
}

void WColorPicker::setColor(const ColorVector& c) {
    // An equal colour leaves the positions alone. They can hold more than the colour does, such as
    // the hue of a grey, which placing them again would lose.
    if (c == color_) return;
    float h, s, v;
    rgbToHsv(c, h, s, v);
    float x, y, bar;
    switch (mode_) {
        case RedBar:
            x = c.g, y = c.b, bar = c.r;
            break;
        case GreenBar:
            x = c.b, y = c.r, bar = c.g;
            break;
        case BlueBar:
            x = c.r, y = c.g, bar = c.b;
            break;
        case HueBar:
            x = s, y = v, bar = h;
            break;
        case SaturationBar:
            x = h, y = v, bar = s;
            break;
        default:
            x = h, y = s, bar = v;
            break;
    }
    // Clamped as floats first: a huge or not finite component must not reach
    // an integer conversion.
    const auto position = [](float fraction, std::int32_t size) {
        // With size 200, a fraction of 0.5 gives 100 and 1.7 gives 200; -0.2 and NaN give 0, as
        // neither is above zero.
        const float p = static_cast<float>(size) * fraction;
        if (!(p > 0.0f)) return 0;
        return p >= static_cast<float>(size) ? size : static_cast<std::int32_t>(p);
    };
    point_.x = position(x, widthOf(fieldRect_));
    point_.y = position(y, heightOf(fieldRect_));
    barPos_ = position(barPositionFromValue(extended_, bar), heightOf(barRect_));
    // Kept as given, even where the positions were limited, until computeColor rebuilds it from
    // them.
    color_ = c;
    clampPositions();
    invalidate();
}

void WColorPicker::setMode(std::int32_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    const ColorVector keep = color_;
    // setColor ignores an equal colour, so red is moved off by 1 to make it place the same colour
    // on the new axes. Nothing is posted.
    color_.r += 1.0f;
    setColor(keep);
    invalidate();
}

bool WColorPicker::onMousePress(const Point& p, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    // dragMode_ is 1 for the field, 2 for the bar and 0 for no drag. A press only places the
    // point; the colour is posted by the first move or the release.
    if (fieldRect_.contains(p)) {
        dragMode_ = 1;
        point_ = Point(p.x - fieldRect_.left, p.y - fieldRect_.top);
        controls::restartTimer(fieldTimer_, kDragRepaintMs, true);
        captureMouse();
    } else if (barRect_.contains(p)) {
        dragMode_ = 2;
        barPos_ = p.y - barRect_.top;
        controls::restartTimer(barTimer_, kDragRepaintMs, true);
        captureMouse();
    }
    clampPositions();
    invalidate();
    return true;
}

bool WColorPicker::onMouseMove(const Point& p, std::uint16_t) {
    if (dragMode_ == 0) return false;
    if (dragMode_ == 1) {
        point_ = Point(p.x - fieldRect_.left, p.y - fieldRect_.top);
    } else {
        barPos_ = p.y - barRect_.top;
    }
    clampPositions();
    computeColor();
    postChange();
    return true;
}

bool WColorPicker::onMouseRelease(const Point&, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    computeColor();
    releaseMouse();
    // dragMode_ still tells which timer runs, so it is cleared only afterwards. The posted colour
    // is that of the last press or move; the release point is not read.
    if (dragMode_ != 0) {
        controls::stopTimer(dragMode_ == 1 ? fieldTimer_ : barTimer_);
        postChange();
    }
    dragMode_ = 0;
    invalidate();
    return true;
}

void WColorPicker::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    {
        DrawContext panel(context);
        // Cut out of the panel's clip region so that the background fill leaves alone the areas
        // painted pixel by pixel below.
        panel.clipRegion().subtractRect(fieldRect_);
        panel.clipRegion().subtractRect(barRect_);
        style.fillRect(panel, Rect(0, 0, width(), height()), style.color_panelFace, true);
    }
    // Two pixels larger on each side, which puts the frames around the pixels and not over them.
    const auto grown = [](const Rect& r) { return Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2); };
    style.drawSunkenFrame(context, grown(fieldRect_), false);
    style.drawSunkenFrame(context, grown(barRect_), false);

    // Derived from the positions before the marker and the bar use it, so both agree with the
    // point drawn.
    computeColor();
    // The opposite colour at about half opacity, for when a marker image is not there: (1, 0.5, 0)
    // gives (0, 0.5, 1).
    const Color marker = colorToBytes(ColorVector(1.0f - color_.r, 1.0f - color_.g, 1.0f - color_.b), 128);
    const std::int32_t fw = widthOf(fieldRect_);
    const std::int32_t fh = heightOf(fieldRect_);
    const float bv =
        barValueFromPosition(extended_, static_cast<float>(barPos_) / static_cast<float>(heightOf(barRect_)));
    for (std::int32_t y = 0; y < fh; ++y) {
        const float fy = static_cast<float>(y) / static_cast<float>(fh);
        for (std::int32_t x = 0; x < fw; ++x) {
            // The same fractions as in computeColor, so the pixel at the point shows the chosen
            // colour.
            const ColorVector c = colorAt(static_cast<float>(x) / static_cast<float>(fw), fy, bv);
            context.setPixel(Point(fieldRect_.left + x, fieldRect_.top + y), colorToBytes(c, 255), nullptr);
        }
    }
    const Point at(fieldRect_.left + point_.x, fieldRect_.top + point_.y);
    if (pickerImage_) {
        context.drawImage(pickerImage_.get(),
                          Point(at.x - pickerImage_->width() / 2, at.y - pickerImage_->height() / 2), nullptr, nullptr);
    } else {
        context.ellipse(Rect(at.x - 6, at.y - 6, at.x + 6, at.y + 6), marker, false, nullptr);
    }
    if (!hasBar_) return;
    const std::int32_t bh = heightOf(barRect_);
    for (std::int32_t y = 0; y < bh; ++y) {
        // A bar row has a single colour, so it is worked out once per row.
        const Color c = colorToBytes(
            barColorAt(barValueFromPosition(extended_, static_cast<float>(y) / static_cast<float>(bh))), 255);
        for (std::int32_t x = 0; x < widthOf(barRect_); ++x) {
            context.setPixel(Point(barRect_.left + x, barRect_.top + y), c, nullptr);
        }
    }
    const std::int32_t row = barRect_.top + barPos_;
    if (notchImage_) {
        // The notch ends at the bar's left edge, centred on the chosen row.
        context.drawImage(notchImage_.get(),
                          Point(barRect_.left - notchImage_->width(), row - notchImage_->height() / 2), nullptr,
                          nullptr);
    } else {
        // The lines lie one above and one below, leaving the chosen row visible between them.
        context.line(Point(barRect_.left, row - 1), Point(barRect_.right, row - 1), marker, nullptr);
        context.line(Point(barRect_.left, row + 1), Point(barRect_.right, row + 1), marker, nullptr);
    }
}
