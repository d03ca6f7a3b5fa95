#pragma once
// The sound page's needle slider: a press on the lit groove moves the needle
// there and drags it until the left button is released.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;

class WVolumeSlider : public WWindow {
public:
    static constexpr std::int32_t kWidth = 402;
    static constexpr std::int32_t kHeight = 32;
    static constexpr const char* kPressSound = "sound/game/BUTN_Slider.wav";

    WVolumeSlider(WWindow* parent, const Point& corner, std::int32_t value, const EventCallback& changeCallback);
    ~WVolumeSlider() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// The needle's place as a value, truncated.
    std::int32_t getValue() const;
    /// Places the needle; no event.
    void setValue(std::int32_t value);
    bool dragging() const;

    std::int32_t position = 0;
    EventCallback changeCallback;
    std::int32_t range = 372;
    std::int32_t maxValue = 100;
    std::int32_t needleX = 9;
    std::int32_t needleY = 3;
    Ref<Image> needleImage;
    Ref<Image> dragNeedleImage;
    Ref<Image> hitImage;

private:
    void moveNeedleTo(std::int32_t pointerX);
};
