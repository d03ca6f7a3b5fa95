/*
 * Turns the pointer's x into a needle position from 0 to range and posts each move to
 * changeCallback. The position in pixels is what is stored; getValue() and setValue() scale it to
 * and from 0 to maxValue. A press on the groove captures the mouse, and dragging() is simply that
 * capture, so moves steer the needle until the left button's release ends it.
 */
#include "game/gui/options/WVolumeSlider.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"

WVolumeSlider::WVolumeSlider(WWindow* parent, const Point& corner, std::int32_t value, const EventCallback& callback)
    : WWindow(parent, Rect(corner.x, corner.y, corner.x + kWidth, corner.y + kHeight)), changeCallback(callback) {
    setValue(value);
    needleImage = imageFormatManager().getImage(String("gui/misc/volume_needle"), true);
    dragNeedleImage = imageFormatManager().getImage(String("gui/misc/volume_drag_needle"), true);
    hitImage = imageFormatManager().getImage(String("gui/misc/volume_bright_back"), true);
}

WVolumeSlider::~WVolumeSlider() = default;

bool WVolumeSlider::dragging() const { return windowManager() != nullptr && windowManager()->captureWindow() == this; }

void WVolumeSlider::draw(DrawContext& context) {
    Image* needle = dragging() && dragNeedleImage ? dragNeedleImage.get() : needleImage.get();
    if (needle != nullptr) context.drawImage(needle, Point(position + needleX, needleY), nullptr, nullptr);
}

// Both conversions truncate, so a value may come back one lower: 60 is placed at 223 (from 223.2)
// and reads 59 (from 59.9).
std::int32_t WVolumeSlider::getValue() const {
    if (range == 0) return 0;
    return static_cast<std::int32_t>(static_cast<double>(position) / range * maxValue);
}

void WVolumeSlider::setValue(std::int32_t value) {
    const std::int32_t placed =
        maxValue == 0 ? 0 : static_cast<std::int32_t>(static_cast<double>(value) / maxValue * range);
    position = std::clamp(placed, 0, range);
    invalidate();
}

void WVolumeSlider::moveNeedleTo(std::int32_t pointerX) {
    // The needle's left offset and 2 more pixels come off the pointer: x 200 gives 200 - 9 - 2 =
    // 189.
    position = std::clamp(pointerX - needleX - 2, 0, range);
    SliderChangedEvent event(this, position, range);
    changeCallback.post(&event);
    invalidate();
}

bool WVolumeSlider::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    // Only the lit groove counts: its clear pixels lie outside the travel.
    if (hitImage && hitImage->getPixelClipped(point, nullptr).a == 0) return true;
    controls::playSound(String(kPressSound));
    captureMouse();
    moveNeedleTo(point.x);
    return true;
}

bool WVolumeSlider::onMouseMove(const Point& point, std::uint16_t) {
    if (dragging()) moveNeedleTo(point.x);
    return true;
}

bool WVolumeSlider::onMouseRelease(const Point&, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    releaseMouse();
    // The capture is gone, so the repaint brings back the resting needle.
    invalidate();
    return true;
}
