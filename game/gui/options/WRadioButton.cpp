/*
 * Draws and runs a knob with up to four labelled positions, and adds a title text for option
 * groups. A press on the knob steps the value back and forth between the ends, while a press on a
 * label jumps to it. A real change plays a sound, posts a WindowEvent carrying the knob and
 * repaints. Handlers read the value from the knob, so it is set before the event goes out.
 */
#include "game/gui/options/WRadioButton.h"

#include <cstdio>

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"

namespace {

struct KnobLabelPlace {
    Rect drawn;
    std::int32_t layout;
};

// The hit area of each label is its drawn rectangle less the right and bottom edges.
const std::array<KnobLabelPlace, 4> kKnobLabelPlaces = {{
    {Rect(0, 47, 100, 62), Style::kRight},
    {Rect(10, 25, 235, 40), Style::kCentred},
    {Rect(145, 47, 245, 62), Style::kLeft},
    {Rect(145, 70, 245, 85), Style::kLeft},
}};
const Point kKnobCorner(95, 40);
constexpr std::int32_t kKnobCentreY = 62;
// The square of a 16 pixel radius: a point 15 away gives 225 and hits, one 16 away gives 256 and
// misses.
constexpr std::int32_t kKnobRadiusSquared = 256;
constexpr std::int32_t kHelplessFoot = 20;

}  // namespace

WRadioButton::WRadioButton(WWindow* parent, const Point& corner, const String& title, const String& help,
                           std::int32_t startValue, const std::vector<String>& labelTexts,
                           const std::vector<String>& labelHelpTexts, const EventCallback& callback)
    : WWindow(parent, Rect(corner.x + 50, corner.y, corner.x + 50 + kWidth, corner.y + kHeight)),
      value(startValue),
      labels(labelTexts),
      labelHelps(labelHelpTexts),
      changeCallback(callback),
      titleText(title),
      baseHelp(help) {
    helpText = help;
    titleText.toUpper();
    for (std::size_t k = 0; k < labels.size() && k < knobImages.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "gui/btn/radio%d", static_cast<int>(k + 1));
        knobImages[k] = imageFormatManager().getImage(String(name), true);
    }
}

WRadioButton::~WRadioButton() = default;

void WRadioButton::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.drawText(context, style.font_large, style.color_qelText, Rect(0, 0, kWidth, 28), titleText, Style::kCentred,
                   false);
    for (std::size_t k = 0; k < labels.size() && k < kKnobLabelPlaces.size(); ++k) {
        const KnobLabelPlace& place = kKnobLabelPlaces[k];
        style.drawText(context, style.font_normal, style.color_qelText, place.drawn, labels[k], place.layout, false);
    }
    // A value outside 0 to 3 draws no knob picture; the check comes before the value is used as an
    // index.
    if (value >= 0 && value <= 3 && knobImages[value])
        context.drawImage(knobImages[value].get(), kKnobCorner, nullptr, nullptr);
}

// Returns -1 when no label is hit. A press passes the number of labels and a hover the number of
// help texts, so the index fits the list the caller reads. The rectangles do not overlap, so the
// search order does not matter.
std::int32_t WRadioButton::labelAt(const Point& point, std::size_t count) {
    for (std::size_t k = 0; k < count && k < kKnobLabelPlaces.size(); ++k) {
        const Rect& r = kKnobLabelPlaces[k].drawn;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<std::int32_t>(k);
    }
    return -1;
}

bool WRadioButton::onKnob(const Point& point) const {
    const std::int32_t dx = point.x - width() / 2;
    const std::int32_t dy = point.y - kKnobCentreY;
    return dx * dx + dy * dy < kKnobRadiusSquared;
}

bool WRadioButton::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    const std::int32_t old = value;
    const auto count = static_cast<std::int32_t>(labels.size());
    if (onKnob(point)) {
        // With three labels the values run 0, 1, 2, 1, 0, 1. Stepping up from 2 gives 3, which
        // turns the direction and lands on 3 - 2 = 1; stepping down from 0 gives -1, which turns
        // it again and lands on 1. With two labels the knob toggles.
        value += direction;
        if (value < 0) {
            value = 1;
            direction = 1;
        }
        if (value >= count) {
            direction = -1;
            value = count - 2;
        }
    }
    const std::int32_t label = labelAt(point, labels.size());
    if (label >= 0) value = label;
    if (value != old) {
        // A label press sets the direction too: after a jump from 3 down to 1, the next knob press
        // goes on to 0.
        direction = old < value ? 1 : -1;
        controls::playSound(direction < 0 ? soundDown : soundUp);
        // The event is a local, so a handler must not keep its address.
        WindowEvent event(this);
        changeCallback.post(&event);
        invalidate();
    }
    return true;
}

bool WRadioButton::onMouseMove(const Point& point, std::uint16_t) {
    const std::int32_t label = labelAt(point, labelHelps.size());
    String chosen = label >= 0 ? labelHelps[label] : baseHelp;
    if (point.y > height() - kHelplessFoot) chosen = String();
    helpText = chosen;
    return true;
}

// Makes no sound, posts no callback and leaves the direction alone, so a page can refresh its
// knobs from the record without running its own handlers.
void WRadioButton::setValue(std::int32_t newValue) {
    if (newValue == value) return;
    value = newValue;
    invalidate();
}

// ---- WOptionTitle ----------------------------------------------------------------

WOptionTitle::WOptionTitle(WWindow* parent, const Rect& rect, const String& text, const String& help)
    : WQELText(parent, rect, text, 0) {
    helpText = help;
    Style& style = controls::styleOf(*this);
    setColor(style.color_buttonYellow);
    setFont(style.font_large);
}

WOptionTitle::~WOptionTitle() = default;

// Takes the whole rectangle as the hit area, not just the drawn letters, with the right and bottom
// edges left out. A hidden title is never hit.
bool WOptionTitle::contains(const Point& point) const {
    return isVisible() && point.x >= 0 && point.y >= 0 && point.x < width() && point.y < height();
}
