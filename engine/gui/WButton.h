#pragma once
// The push buttons: WButton (a styled face with a label), WImageButton (two
// images instead of the face) and WSpeedButton (repeats while held). A
// button posts a ButtonPressEvent through its callback when the left mouse
// button is pressed and released over it; buttons take no keys.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "engine/time/TimeManager.h"

class Image;

/// A completed press: the button and the release position in its coordinates.
class ButtonPressEvent final : public EventOf<ButtonPressEvent> {
public:
    ButtonPressEvent(WWindow* source, Point position) : source(source), position(position) {}
    /// The type "button press".
    static int eventType();

    WWindow* source;
    Point position;
};

class WButton : public WWindow {
public:
    WButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, const String& text);
    WButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, Font* font, const String& text);
    WButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, Font* font, const String& text,
            bool framed, const ColorVector& textColor, int textFlags, bool underline);
    ~WButton() override;

    void draw(DrawContext& context) override;
    /// An unframed button lets the window behind it show.
    bool isTransparent() const override { return !framed_; }
    /// Repaints only when the label changes.
    void setText(const String& text) override;
    /// Stores the label font without repainting.
    void setFont(Font* font) override { labelFont_ = font; }
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Disabling a captured button releases it without posting anything.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setTextFlags(int flags);
    void setUnderline(bool underline);
    void setTextColor(const ColorVector& color);

    const String& label() const { return label_; }
    Font* labelFont() const { return labelFont_; }
    int textFlags() const { return textFlags_; }
    bool isPressed() const { return pressed_; }
    bool isFramed() const { return framed_; }
    const ColorVector& textColor() const { return textColor_; }

    /// Posts a press as a click on its middle does (a box's Return).
    void press();

    String pressSound;
    String releaseSound;
    /// The box's default button: Return in a box of several fields presses it.
    bool isDefault = false;

protected:
    /// Posts a press at the position through the callback.
    void postPress(const Point& position);

    bool enabled_ = true;
    Font* labelFont_ = nullptr;
    String label_;
    int textFlags_ = 2;
    bool underline_ = false;
    bool pressed_ = false;
    bool framed_ = true;
    EventCallback onPress_;
    ColorVector textColor_;
};

class WImageButton : public WButton {
public:
    /// Sized by the down image when it loads; transparent buttons let the
    /// window behind them show.
    WImageButton(WWindow* parent, const Point& position, const EventCallback& onPress, const String& upImageName,
                 const String& downImageName, bool transparent);
    /// As above; a centred button draws its images centred on its origin.
    WImageButton(WWindow* parent, const Point& position, bool centred, const EventCallback& onPress,
                 const String& upImageName, const String& downImageName, bool transparent);
    /// No images: for subclasses that load their own and size themselves.
    WImageButton(WWindow* parent, const EventCallback& onPress);
    ~WImageButton() override;

    void draw(DrawContext& context) override;
    /// The rectangle alone, visible or not.
    bool contains(const Point& point) const override;

    Image* upImage() const { return upImage_.get(); }
    Image* downImage() const { return downImage_.get(); }

    Point pressedTextOffset;

protected:
    void loadImages(const String& upImageName, const String& downImageName);

    Ref<Image> downImage_;
    Ref<Image> upImage_;
    bool centred_ = false;
};

/// Posts a press at once, another after 450 ms held and then one every 100 ms.
class WSpeedButton : public WWindow {
public:
    static constexpr std::uint32_t kDelayMs = 450;
    static constexpr std::uint32_t kRepeatMs = 100;

    WSpeedButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, const String& text);
    ~WSpeedButton() override;

    void draw(DrawContext& context) override;
    /// Stores the label without repainting.
    void setText(const String& text) override { label_ = text; }
    void setTextColor(const ColorVector& color);
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    void onDelayElapsed(TimerTickEvent* event);
    void onRepeat(TimerTickEvent* event);

    const String& label() const { return label_; }
    bool isPressed() const { return pressed_; }
    const RepeatTimer& delayTimer() const { return delayTimer_; }
    const RepeatTimer& repeatTimer() const { return repeatTimer_; }

private:
    void postPress(const Point& position);
    void stopTimers();

    String label_;
    bool pressed_ = false;
    EventCallback onPress_;
    RepeatTimer delayTimer_;
    RepeatTimer repeatTimer_;
    ColorVector textColor_;
};
