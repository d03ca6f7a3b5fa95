#pragma once
// The property toolbar's editor of a sprite layer's tint: a colour-pick
// button, the "S" and "A" sliders and, for skin, hair and team tints, a list
// of preset swatches. Every change posts a WindowEvent naming the picker,
// after which the owner reads getColor.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/render/TintEntry.h"

class WColorPickButton;
class WHorizontalSlider;
class WListBox;

class WSegmentColorPicker : public WWindow {
public:
    /// The height of a picker with presets: its list holds two rows of
    /// swatches and its scroll bar both arrows (at 70 the 19-pixel list was
    /// shorter than the two arrows, which covered each other).
    static constexpr std::int32_t kPresetsHeight = 92;
    /// Kinds: 1 base, 2 skin, 3 hair, 4 team (the last three with presets),
    /// 0 any other tint (a shorter window without the list).
    WSegmentColorPicker(WWindow* parent, const Point& position, const TintEntry& entry, const EventCallback& onChange,
                        std::int32_t kind);
    ~WSegmentColorPicker() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    /// The button's colour and the sliders as fractions of their range.
    TintEntry getColor() const;
    /// Sets the button and both sliders; posts nothing.
    void setColor(const TintEntry& entry);
    using WWindow::setColor;

    std::int32_t kind() const { return kind_; }
    WColorPickButton* button() const { return button_; }
    WHorizontalSlider* aSlider() const { return aSlider_; }
    WHorizontalSlider* sSlider() const { return sSlider_; }
    WListBox* presetList() const { return list_; }

    void onPartChanged(Event* event);
    void onPresetActivated(Event* event);

private:
    EventCallback onChange_;
    std::int32_t kind_;
    WColorPickButton* button_ = nullptr;
    WHorizontalSlider* aSlider_ = nullptr;
    WHorizontalSlider* sSlider_ = nullptr;
    WListBox* list_ = nullptr;
};
