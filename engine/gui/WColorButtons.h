#pragma once
// Colour buttons: WColoredButton (a push button over a swatch of its colour),
// WColorPickButton (opens the colour dialog and follows it live), the
// property toolbar's colour row WToolbarColorPicker, and WHorizontalSlider.

#include "engine/gui/WButton.h"
#include "engine/gui/WScroller.h"

class ColorChangedEvent;

class WColoredButton : public WButton {
public:
    WColoredButton(WWindow* parent, const Rect& rect, const EventCallback& onPress, const ColorVector& color,
                   const String& text);
    ~WColoredButton() override;

    /// The face, the swatch and the label over it in the style's button text.
    void draw(DrawContext& context) override;
    /// Repaints only when the colour changes.
    void setColor(const ColorVector& color) override;

    /// The colour shown; its owners read it directly.
    ColorVector swatchColor;
};

class WColorPickButton : public WColoredButton {
public:
    /// A press opens the colour dialog; onChange receives its ColorChangedEvents.
    WColorPickButton(WWindow* parent, const Rect& rect, const ColorVector& color, const EventCallback& onChange,
                     const String& text);
    /// 90 x 14 at the position.
    WColorPickButton(WWindow* parent, const Point& position, const ColorVector& color, const EventCallback& onChange,
                     const String& text);
    ~WColorPickButton() override;

    /// Runs the dialog modally at the button's own position on the root.
    void openDialog(Event* event);
    void onDialogColorChanged(ColorChangedEvent* event);

private:
    EventCallback onChange_;
};

class WToolbarColorPicker : public WWindow {
public:
    /// 100 x 26 around one colour-pick button; posts a WindowEvent naming
    /// itself on every change, after which the owner reads getColor.
    WToolbarColorPicker(WWindow* parent, const Point& position, const ColorVector& color,
                        const EventCallback& onChange);
    ~WToolbarColorPicker() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void setColor(const ColorVector& color) override;
    ColorVector getColor() const;
    WColorPickButton* button() const { return button_; }

private:
    void onButtonChanged(Event* event);

    EventCallback onChange_;
    WColorPickButton* button_;
};

/// A slider built horizontal.
class WHorizontalSlider : public WSlider {
public:
    WHorizontalSlider(WWindow* parent, const Point& position, std::int32_t range, std::int32_t value,
                      const EventCallback& onChange)
        : WSlider(parent, position, range, value, onChange, false) {}
    ~WHorizontalSlider() override;
};
