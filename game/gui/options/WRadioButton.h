#pragma once
// The options pages' widgets: the rotary knob with up to four labelled
// positions, and the heading text that catches the pointer so that its help
// shows.

#include <array>
#include <cstdint>
#include <vector>

#include "common/WQELText.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;

class WRadioButton : public WWindow {
public:
    static constexpr std::int32_t kWidth = 245;
    static constexpr std::int32_t kHeight = 105;
    static constexpr const char* kKnobSound = "sound/game/Butn_OptionKnob.wav";

    /// Occupies (x + 50, y) to (x + 295, y + 105) of the parent for the corner (x, y).
    WRadioButton(WWindow* parent, const Point& corner, const String& title, const String& help, std::int32_t value,
                 const std::vector<String>& labels, const std::vector<String>& labelHelps,
                 const EventCallback& changeCallback);
    ~WRadioButton() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Chooses the help of the label under the pointer.
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    /// Turns the knob a step or jumps to the label's position.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// No sound and no callback; repaints only on a change.
    void setValue(std::int32_t newValue);

    /// The label whose hit area holds the point, among the first count; -1 for none.
    static std::int32_t labelAt(const Point& point, std::size_t count);
    /// Within 16 pixels of the knob's centre.
    bool onKnob(const Point& point) const;

    std::int32_t value = 0;
    std::vector<String> labels;
    std::vector<String> labelHelps;
    std::int32_t direction = 1;
    EventCallback changeCallback;
    String titleText;
    String baseHelp;
    std::array<Ref<Image>, 4> knobImages;
    String soundDown = kKnobSound;
    String soundUp = kKnobSound;
};

/// A heading that shows its help when the pointer rests on it.
class WOptionTitle : public WQELText {
public:
    /// Left-aligned, in the style's large font and its yellow button colour.
    WOptionTitle(WWindow* parent, const Rect& rect, const String& text, const String& help);
    ~WOptionTitle() override;

    bool contains(const Point& point) const override;
};
