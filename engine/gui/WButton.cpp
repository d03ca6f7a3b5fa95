/*
 * Turns mouse input into press events posted through the owner's callback. For a plain button, a
 * left press captures the mouse, moves keep pressed_ in step with whether the pointer is inside,
 * and the release posts only if it happens inside. The image variant inherits that sequence and
 * replaces drawing and hit testing. The repeating variant stands apart: it posts on the press
 * itself and then from two timers, which stop when the pointer leaves or a mouse button is
 * released.
 */
#include "engine/gui/WButton.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"

namespace {

/// Tells the image's palette, when it has one, to draw in the colour.
void scaleImage(Image& image, const ColorVector& colour) {
    // Shading stays in the palette after a draw, so it is reset first; otherwise the grey tint of
    // a disabled draw could carry over into this one.
    if (Palette* palette = image.palette()) {
        palette->resetShading();
        palette->setColorScale(colour);
    }
}

}  // namespace

int ButtonPressEvent::eventType() {
    // The static local registers the type on the first call and returns the same index afterwards.
    // The button constructors call this so that the type exists before any press is posted.
    static const int index = registerEventType("button press");
    return index;
}

// ---- WButton -------------------------------------------------------------------

WButton::WButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, const String& text)
    : WButton(parent, rect, onPress, nullptr, text) {}

WButton::WButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, Font* font, const String& text)
    : WButton(parent, rect, onPress, font, text, true, ColorVector(), Style::kCentred, false) {
    // The colour passed above is a placeholder: the style is looked up through the window, which
    // exists only once the delegated constructor has run.
    textColor_ = controls::styleOf(*this).color_buttonText;
}

WButton::WButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, Font* font, const String& text,
                 bool framed, const ColorVector& textColor, int textFlags, bool underline)
    : WWindow(parent, rect),
      labelFont_(font != nullptr ? font : controls::styleOf(*this).font_normal),
      label_(text),
      textFlags_(textFlags),
      underline_(underline),
      framed_(framed),
      onPress_(onPress),
      textColor_(textColor) {
    ButtonPressEvent::eventType();
}

WButton::~WButton() = default;

void WButton::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A disabled button ignores releases, so a capture still held here would not be ended by
    // onMouseRelease. It is given up now, and nothing is posted.
    if (!enabled && hasWindowFlag(kCaptured)) {
        pressed_ = false;
        releaseMouse();
    }
    invalidate();
}

void WButton::setText(const String& text) {
    if (label_.compare(text) == 0) return;
    label_ = text;
    invalidate();
}

void WButton::setTextFlags(int flags) {
    if (textFlags_ == flags) return;
    textFlags_ = flags;
    invalidate();
}

void WButton::setUnderline(bool underline) {
    if (underline_ == underline) return;
    underline_ = underline;
    invalidate();
}

void WButton::setTextColor(const ColorVector& color) {
    textColor_ = color;
    invalidate();
}

void WButton::postPress(const Point& position) {
    // The event is a local and ends with this call, so a handler must not keep a pointer to it.
    ButtonPressEvent event(this, position);
    onPress_.post(&event);
}

void WButton::press() {
    // Skips the capture, the sounds and the pressed look. The position is the integer middle, so a
    // 95 by 20 button reports (47, 10).
    if (enabled_ && isVisible()) postPress(Point(width() / 2, height() / 2));
}

bool WButton::onMousePress(const Point&, std::uint8_t button, std::uint16_t) {
    if (!enabled_) return true;
    // The sound comes before the button test, so a right click on an enabled button is heard too,
    // though only a left press goes on to capture.
    controls::playSound(pressSound);
    if (button != controls::kLeftButton || hasWindowFlag(kCaptured)) return true;
    captureMouse();
    pressed_ = true;
    invalidate();
    return true;
}

bool WButton::onMouseMove(const Point& point, std::uint16_t) {
    if (!hasWindowFlag(kCaptured)) return true;
    // While captured, the button also gets moves outside itself. Dragging off shows it raised and
    // dragging back shows it pressed again, with a repaint only at each crossing.
    const bool inside = contains(point);
    if (inside != pressed_) {
        pressed_ = inside;
        invalidate();
    }
    return true;
}

bool WButton::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t) {
    if (!enabled_ || !hasWindowFlag(kCaptured)) return true;
    controls::playSound(releaseSound);
    // Releasing another mouse button keeps the capture, so the left press that began it can still
    // complete.
    if (button != controls::kLeftButton) return true;
    releaseMouse();
    pressed_ = false;
    invalidate();
    // The post comes last: the handler runs the owner's code, which then finds the button raised
    // and the mouse free. A release outside cancels the press.
    if (contains(point)) postPress(point);
    return true;
}

void WButton::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    Rect labelRect(0, 0, w, h);
    ColorVector colour = textColor_;
    if (framed_ && pressed_) {
        style.drawButtonDown(context, Rect(0, 0, w, h), true);
        // The label moves one pixel right and down with the pressed face.
        labelRect = Rect(1, 1, w + 1, h + 1);
    } else if (framed_) {
        style.drawButtonUp(context, Rect(0, 0, w, h), true);
    } else if (pressed_) {
        // Without a frame there is no face to change, so the label's colour alone shows the press.
        colour = textColor_.brightened(0.8f);
    }
    style.drawText(context, labelFont_, colour, labelRect, label_, textFlags_, underline_);
}

// ---- WImageButton ----------------------------------------------------------------

WImageButton::WImageButton(WWindow* parent, const Point& position, const EventCallback& onPress,
                           const String& upImageName, const String& downImageName, bool transparent)
    : WImageButton(parent, position, false, onPress, upImageName, downImageName, transparent) {}

WImageButton::WImageButton(WWindow* parent, const Point& position, bool centred, const EventCallback& onPress,
                           const String& upImageName, const String& downImageName, bool transparent)
    : WButton(parent, Rect(), onPress, String()) {
    loadImages(upImageName, downImageName);
    moveTo(position);
    // The base was built with an empty rectangle, so the images must be loaded before this line.
    // If the down image is missing, no size is set here.
    if (downImage_) setSize(downImage_->size());
    centred_ = centred;
    framed_ = !transparent;
}

WImageButton::WImageButton(WWindow* parent, const EventCallback& onPress)
    : WButton(parent, Rect(), onPress, String()) {}

WImageButton::~WImageButton() = default;

void WImageButton::loadImages(const String& upImageName, const String& downImageName) {
    upImage_ = imageFormatManager().getImage(upImageName, true);
    downImage_ = imageFormatManager().getImage(downImageName, true);
}

bool WImageButton::contains(const Point& point) const {
    // The right and bottom edges are outside: a button 20 wide takes x from 0 to 19.
    return point.x >= 0 && point.x < width() && point.y >= 0 && point.y < height();
}

void WImageButton::draw(DrawContext& context) {
    Point offset(0, 0);
    // Both images use the offset of the down image, so the picture does not jump between states. A
    // down image 33 wide starts at -16.
    if (centred_ && downImage_) offset = Point(-(downImage_->width() / 2), -(downImage_->height() / 2));
    // A pressed button without a down image draws no picture; it does not fall back to the up
    // image.
    if (pressed_) {
        if (downImage_) {
            scaleImage(*downImage_, color());
            context.drawImage(downImage_.get(), offset, nullptr, nullptr);
        }
    } else if (upImage_) {
        if (enabled_) {
            // An enabled button is scaled by the window's colour, while a disabled one is tinted
            // grey instead. An image without a palette is drawn unchanged in both cases.
            scaleImage(*upImage_, color());
        } else if (Palette* palette = upImage_->palette()) {
            palette->resetShading();
            palette->setTint(ColorVector(0.7f, 0.7f, 0.7f), 1.0f, 1.0f);
        }
        context.drawImage(upImage_.get(), offset, nullptr, nullptr);
    }
    if (label_.empty()) return;
    const ColorVector colour = enabled_ ? textColor_ : ColorVector(0.6f, 0.6f, 0.6f);
    Rect labelRect(0, 0, width(), height());
    if (pressed_) {
        // Both edges move by the same offset, so the label area keeps its size: with (1, 2), a 20
        // by 10 area becomes 1, 2, 21, 12.
        labelRect = Rect(labelRect.left + pressedTextOffset.x, labelRect.top + pressedTextOffset.y,
                         labelRect.right + pressedTextOffset.x, labelRect.bottom + pressedTextOffset.y);
    }
    controls::styleOf(*this).drawText(context, labelFont_, colour, labelRect, label_, textFlags_, false);
}

// ---- WSpeedButton ----------------------------------------------------------------

WSpeedButton::WSpeedButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, const String& text)
    : WWindow(parent, rect),
      label_(text),
      onPress_(onPress),
      delayTimer_(EventCallback(this, &WSpeedButton::onDelayElapsed)),
      repeatTimer_(EventCallback(this, &WSpeedButton::onRepeat)),
      textColor_(controls::styleOf(*this).color_buttonText) {
    ButtonPressEvent::eventType();
}

WSpeedButton::~WSpeedButton() = default;  // the timers leave the time manager's list with themselves

void WSpeedButton::setTextColor(const ColorVector& color) {
    textColor_ = color;
    invalidate();
}

void WSpeedButton::postPress(const Point& position) {
    ButtonPressEvent event(this, position);
    onPress_.post(&event);
}

void WSpeedButton::stopTimers() {
    // Either timer may be the one running, depending on how long the button has been held, so both
    // are stopped.
    controls::stopTimer(delayTimer_);
    controls::stopTimer(repeatTimer_);
}

bool WSpeedButton::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton || hasWindowFlag(kCaptured)) return true;
    captureMouse();
    pressed_ = true;
    // The delay runs once and its tick starts the repeating timer. Held for 700 ms, the button
    // posts at about 0, 450, 550 and 650 ms.
    controls::restartTimer(delayTimer_, kDelayMs, false);
    postPress(point);
    invalidate();
    return true;
}

// A tick is delivered at the flush after the timer fired; by then the
// button may have been released or left, and must not start repeating.
void WSpeedButton::onDelayElapsed(TimerTickEvent*) {
    if (!pressed_) return;
    controls::restartTimer(repeatTimer_, kRepeatMs, true);
    // A tick carries no pointer position, so timed presses report the origin.
    postPress(Point(0, 0));
}

void WSpeedButton::onRepeat(TimerTickEvent*) {
    // A tick may still arrive after the timers were stopped, so the flag is checked again here.
    if (!pressed_) return;
    postPress(Point(0, 0));
}

bool WSpeedButton::onMouseMove(const Point& point, std::uint16_t) {
    if (!hasWindowFlag(kCaptured)) {
        stopTimers();
        return true;
    }
    const bool inside = contains(point);
    if (inside == pressed_) return true;
    pressed_ = inside;
    if (inside) {
        // Coming back inside skips the long delay: nothing is posted at once, and the next press
        // follows after one repeat interval.
        controls::restartTimer(repeatTimer_, kRepeatMs, true);
    } else {
        stopTimers();
    }
    invalidate();
    return true;
}

// Any release ends the capture, so it ends the repeating too: a button that
// kept its timers after losing the capture would post until some later move
// happened to reach it.
bool WSpeedButton::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    // Nothing is posted on release, inside or outside, because the press has already posted.
    releaseMouse();
    pressed_ = false;
    stopTimers();
    invalidate();
    return true;
}

void WSpeedButton::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    Rect labelRect(0, 0, w, h);
    if (pressed_) {
        style.drawButtonDown(context, Rect(0, 0, w, h), true);
        labelRect = Rect(1, 1, w + 1, h + 1);
    } else {
        style.drawButtonUp(context, Rect(0, 0, w, h), true);
    }
    // The font is read from the style at each draw, as this button stores none of its own.
    style.drawText(context, style.font_normal, textColor_, labelRect, label_, Style::kCentred, false);
}
