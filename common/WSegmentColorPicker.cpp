/*
 * Builds a window of child controls that together show one tint and lets the owner read it back. A
 * change of the button or a slider arrives in onPartChanged, which only announces it. An activated
 * swatch arrives in onPresetActivated, which first copies the preset into the controls and then
 * announces it. No tint is stored beside the controls: getColor computes it from them, so they
 * must exist before setColor or getColor runs.
 */
#include "common/WSegmentColorPicker.h"

#include <vector>

#include "common/TintPresets.h"
#include "common/WColorItem.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"

namespace {

// Levels are kept in steps of 1/70, so a tint can come back slightly changed: 0.75 becomes
// position 52 (52.5 truncated) and reads back as about 0.743.
constexpr std::int32_t kSliderRange = 70;

/// The slider position of a level; truncated, and kept off the integer
/// conversion when the level is not a number.
std::int32_t sliderValue(std::int32_t range, float level) {
    const float scaled = static_cast<float>(range) * level;
    // The negated test also catches a level that is not a number, since comparing it is false;
    // "scaled <= 0" would let it through to the cast.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= static_cast<float>(range) ? range : static_cast<std::int32_t>(scaled);
}

}  // namespace

WSegmentColorPicker::WSegmentColorPicker(WWindow* parent, const Point& position, const TintEntry& entry,
                                         const EventCallback& onChange, std::int32_t kind)
    : WWindow(parent, Rect(position.x, position.y, position.x + 100, position.y + (kind == 0 ? 50 : kPresetsHeight))),
      onChange_(onChange),
      kind_(kind) {
    const EventCallback changed(this, &WSegmentColorPicker::onPartChanged);
    new WText(this, Rect(6, 6, 26, 16), String("C"), 0);
    button_ = new WColorPickButton(this, Rect(23, 6, 93, 20), ColorVector::white, changed, String());
    new WText(this, Rect(6, 22, 26, 32), String("S"), 0);
    sSlider_ = new WHorizontalSlider(this, Point(23, 22), kSliderRange, 0, changed);
    new WText(this, Rect(6, 34, 26, 44), String("A"), 0);
    aSlider_ = new WHorizontalSlider(this, Point(23, 34), kSliderRange, 0, changed);
    list_ = new WListBox(this, Rect(5, 46, width() - 5, height() - 5));
    std::vector<WListItem*> items;
    const std::span<const TintEntry> presets = tintPresetsOfKind(kind);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* item =
            new WColorItem(Point(8, 8), EventCallback(), EventCallback(this, &WSegmentColorPicker::onPresetActivated));
        item->color = presets[i].color;
        // The position in the preset list is how onPresetActivated finds the tint again, so both
        // must use the list of the same kind.
        item->index = static_cast<std::int32_t>(i);
        item->inset = false;
        items.push_back(item);
    }
    if (!items.empty()) list_->setItems(items);
    // The short window of kind 0 has no room for the list below its sliders.
    if (kind == 0) list_->hide();
    // Comes last because it writes to the button and both sliders created above.
    setColor(entry);
}

WSegmentColorPicker::~WSegmentColorPicker() { onChange_ = EventCallback(); }

TintEntry WSegmentColorPicker::getColor() const {
    TintEntry entry;
    entry.color = button_->swatchColor;
    entry.levelA = static_cast<float>(aSlider_->value()) / static_cast<float>(aSlider_->range());
    entry.levelS = static_cast<float>(sSlider_->value()) / static_cast<float>(sSlider_->range());
    return entry;
}

void WSegmentColorPicker::setColor(const TintEntry& entry) {
    button_->setColor(entry.color);
    aSlider_->setValue(sliderValue(aSlider_->range(), entry.levelA));
    sSlider_->setValue(sliderValue(sSlider_->range(), entry.levelS));
}

void WSegmentColorPicker::onPartChanged(Event*) {
    WindowEvent event(this);
    onChange_.post(&event);
}

void WSegmentColorPicker::onPresetActivated(Event* event) {
    auto* activated = dynamic_cast<WindowEvent*>(event);
    auto* item = activated != nullptr ? dynamic_cast<WColorItem*>(activated->window) : nullptr;
    const std::span<const TintEntry> presets = tintPresetsOfKind(kind_);
    // The empty check has to precede the modulo below, which would divide by zero. A negative
    // index is refused before the cast would turn it into a huge unsigned number.
    if (item == nullptr || presets.empty() || item->index < 0) return;
    const TintEntry& entry = presets[static_cast<std::size_t>(item->index) % presets.size()];
    setColor(entry);
    // setColor is silent, so the owner is told here, once for the whole preset and after all three
    // controls hold their new values.
    WindowEvent changed(this);
    onChange_.post(&changed);
}

void WSegmentColorPicker::draw(DrawContext& context) {
    controls::styleOf(*this).drawSunkenFrame(context, Rect(0, 0, width(), height()), false);
}
