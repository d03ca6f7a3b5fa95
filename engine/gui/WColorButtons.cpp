/*
 * Draws buttons that show a colour under their label and ties them to the colour dialog. A press
 * on a pick button runs the dialog; the changes it posts come back while it is open, update the
 * swatch and are passed on to the owner. The toolbar picker wraps one such button and posts a
 * plain event naming itself, so its owner has to ask it for the colour. Setting a colour from code
 * repaints but posts nothing.
 */
#include "engine/gui/WColorButtons.h"

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WColorDialog.h"
#include "engine/gui/WColorPicker.h"
#include "engine/style/Style.h"

namespace {

constexpr int kCentred = 2;
constexpr int kFilled = 1;

}  // namespace

// ---- WColoredButton --------------------------------------------------------------

WColoredButton::WColoredButton(WWindow* parent, const Rect& rect, const EventCallback& onPress,
                               const ColorVector& color, const String& text)
    : WButton(parent, rect, onPress, text), swatchColor(color) {}

WColoredButton::~WColoredButton() = default;

void WColoredButton::setColor(const ColorVector& color) {
    if (color == swatchColor) return;
    swatchColor = color;
    invalidate();
}

void WColoredButton::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    if (pressed_) {
        style.drawButtonDown(context, Rect(0, 0, w, h), true);
    } else {
        style.drawButtonUp(context, Rect(0, 0, w, h), true);
    }
    // Pressed, the swatch and the text move one pixel right and down. On a 90 x 14 button the
    // swatch goes from 4..86 by 4..10 to 5..87 by 5..11.
    const Rect swatch = pressed_ ? Rect(5, 5, w - 3, h - 3) : Rect(4, 4, w - 4, h - 4);
    context.rect(swatch, colorToBytes(swatchColor, 255), kFilled, nullptr);
    const Rect text = pressed_ ? Rect(7, 1, w - 5, h + 1) : Rect(6, 0, w - 6, h);
    style.drawText(context, style.font_normal, style.color_buttonText, text, label_, kCentred, false);
}

// ---- WColorPickButton ------------------------------------------------------------

WColorPickButton::WColorPickButton(WWindow* parent, const Rect& rect, const ColorVector& color,
                                   const EventCallback& onChange, const String& text)
    : WColoredButton(parent, rect, EventCallback(), color, text), onChange_(onChange) {
    // The base is given an empty press callback, since a press belongs to openDialog; the caller's
    // callback is for colour changes and is kept in onChange_.
    onPress_ = EventCallback(this, &WColorPickButton::openDialog);
}

WColorPickButton::WColorPickButton(WWindow* parent, const Point& position, const ColorVector& color,
                                   const EventCallback& onChange, const String& text)
    : WColorPickButton(parent, Rect(position.x, position.y, position.x + 90, position.y + 14), color, onChange, text) {}

WColorPickButton::~WColorPickButton() { onChange_ = EventCallback(); }

void WColorPickButton::openDialog(Event*) {
    // A button without a label, such as the toolbar picker's, gets the default title.
    const String title = label().empty() ? String("Pick a color") : label();
    // Placed by the button's own position, not its place on the screen.
    auto* dialog = new WColorDialog(getRoot(), Point(rect().left, rect().top), swatchColor,
                                    EventCallback(this, &WColorPickButton::onDialogColorChanged), title);
    // Changes arrive through onDialogColorChanged while this runs, so no result is read
    // afterwards.
    dialog->execute();
    invalidate();
}

void WColorPickButton::onDialogColorChanged(ColorChangedEvent* event) {
    // The swatch is set before the event goes on, because WToolbarColorPicker::getColor reads the
    // colour from there. The event still names the dialog, not this button.
    setColor(event->color);
    onChange_.post(event);
}

// ---- WToolbarColorPicker ---------------------------------------------------------

WToolbarColorPicker::WToolbarColorPicker(WWindow* parent, const Point& position, const ColorVector& color,
                                         const EventCallback& onChange)
    : WWindow(parent, Rect(position.x, position.y, position.x + 100, position.y + 26)), onChange_(onChange) {
    button_ = new WColorPickButton(this, Rect(6, 6, 76, 20), ColorVector::white,
                                   EventCallback(this, &WToolbarColorPicker::onButtonChanged), String());
    setColor(color);
}

WToolbarColorPicker::~WToolbarColorPicker() { onChange_ = EventCallback(); }

void WToolbarColorPicker::setColor(const ColorVector& color) { button_->setColor(color); }

ColorVector WToolbarColorPicker::getColor() const { return button_->swatchColor; }

void WToolbarColorPicker::onButtonChanged(Event*) {
    WindowEvent event(this);
    onChange_.post(&event);
}

void WToolbarColorPicker::draw(DrawContext& context) {
    controls::styleOf(*this).drawSunkenFrame(context, Rect(0, 0, width(), height()), false);
}

// ---- WHorizontalSlider -----------------------------------------------------------

WHorizontalSlider::~WHorizontalSlider() = default;
