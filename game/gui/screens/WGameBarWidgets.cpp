// The game bar's own widgets: the window buttons, the action-point row, the
// sentry boxes and the minimap and message list pair.
#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameBar.h"

// ---- WGameBarButton -----------------------------------------------------------------------

WGameBarButton::WGameBarButton(WWindow* parent, const Point& position, const EventCallback& onPress,
                               const String& label)
    : WImageButton(parent, position, onPress, String("gui/btn/gbar_std_up"), String("gui/btn/gbar_std_dn"), true) {
    setText(label);
    // Without a style the font stays as the base class left it, and draw skips the label.
    if (style() != nullptr) setFont(style()->font_normal);
    setTextFlags(Style::kCentred);
    pressSound = "sound/game/BUTN_BigRed.wav";
}

WGameBarButton::~WGameBarButton() = default;

void WGameBarButton::draw(DrawContext& context) {
    Image* face = isPressed() ? downImage() : upImage();
    if (face != nullptr) {
        // The palette belongs to the image, so shading set on it by an earlier draw would show
        // here unless it is reset.
        if (Palette* palette = face->palette()) palette->resetShading();
        context.drawImage(face, Point(0, 0), nullptr, nullptr);
    }
    if (label().empty() || style() == nullptr) return;
    // The pressed label moves one pixel left and one down at the same size: a 100 by 30 button
    // gives Rect(-1, 1, 99, 31) instead of Rect(0, 0, 100, 30).
    if (isPressed())
        style()->drawText(context, labelFont(), style()->color_buttonYellow.brightened(0.5f),
                          Rect(-1, 1, width() - 1, height() + 1), label(), Style::kCentred, false);
    else
        style()->drawText(context, labelFont(), ColorVector(1.0f, 1.0f, 1.0f), Rect(0, 0, width(), height()), label(),
                          Style::kCentred, false);
}

// ---- WActionPoints ------------------------------------------------------------------------

WActionPoints::WActionPoints(WWindow* parent, const Point& position)
    : WWindow(parent, Rect(position.x, position.y, position.x + 270, position.y + 13)) {
    frontImage_ = imageFormatManager().getImage(String("gui/misc/ap_dot_front"), false);
    backImage_ = imageFormatManager().getImage(String("gui/misc/ap_dot_back"), false);
}

WActionPoints::~WActionPoints() = default;

// Stores the values as given; the limit of kMostDots is applied in draw, so a change above it
// still invalidates.
void WActionPoints::setPoints(std::int32_t current, std::int32_t maximum) {
    if (current == currentPoints && maximum == maximumPoints) return;
    currentPoints = current;
    maximumPoints = maximum;
    invalidate();
}

void WActionPoints::draw(DrawContext& context) {
    if (frontImage_ == nullptr || backImage_ == nullptr) return;
    // With 7 of 10 points, dots 0 to 6 use the front image and 7 to 9 the back one, the last at x
    // = 1 + 9 * 9 = 82. A maximum of 25 draws 20 dots, and zero or less draws none.
    const std::int32_t n = std::min(maximumPoints, kMostDots);
    if (Palette* palette = frontImage_->palette()) {
        palette->resetShading();
        // Only the front dots are scaled towards green; the scale has to be set before the loop
        // draws them.
        palette->setColorScale(ColorVector(0.0f, 1.5f, 0.0f));
    }
    if (Palette* palette = backImage_->palette()) palette->resetShading();
    for (std::int32_t i = 0; i < n; ++i)
        context.drawImage(i < currentPoints ? frontImage_.get() : backImage_.get(), Point(1 + 9 * i, 1), nullptr,
                          nullptr);
    // Takes the green scale off again, so it does not stay on the image's palette for a later
    // draw.
    if (Palette* palette = frontImage_->palette()) palette->resetShading();
}

// ---- WSpecialCheckBox ---------------------------------------------------------------------

WSpecialCheckBox::WSpecialCheckBox(WWindow* parent, const Point& position, const EventCallback& onChange,
                                   const String& uncheckedImageName, const String& checkedImageName,
                                   const EventCallback& onRightClick)
    : WImageCheckBox(parent, position, onChange, uncheckedImageName, checkedImageName, false),
      onRightClick(onRightClick) {
    // The box keeps its own references to both images, since its draw chooses and tints them
    // itself instead of calling the base class.
    checkedLook_ = imageFormatManager().getImage(checkedImageName, true);
    uncheckedLook_ = imageFormatManager().getImage(uncheckedImageName, true);
}

WSpecialCheckBox::~WSpecialCheckBox() = default;

// Only button 2 is handled here; the others go to the base class, which does the toggling.
bool WSpecialCheckBox::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    if (button != 2) return WImageCheckBox::onMouseRelease(point, button, modifiers);
    // Carries the present state, which this release leaves unchanged. The event is a local and
    // ends with this method, so a handler must not keep its pointer.
    CheckBoxChangeEvent event(this, isChecked());
    onRightClick.post(&event);
    return true;
}

void WSpecialCheckBox::draw(DrawContext& context) {
    // A pressed box previews the state it would change to: checked and pressed shows the unchecked
    // image, unchecked and pressed the checked one.
    const bool showsChecked = isChecked() != isPressed();
    Image* image = showsChecked ? checkedLook_.get() : uncheckedLook_.get();
    if (image == nullptr) return;
    Palette* palette = image->palette();
    if (palette != nullptr) {
        palette->resetShading();
        // The unchecked image keeps its plain colours unless tintUnchecked is set; the checked
        // image always takes the window colour.
        if (showsChecked || tintUnchecked) palette->setTint(color(), 1.0f, 1.0f);
    }
    context.drawImage(image, Point(0, 0), nullptr, nullptr);
    // The tint is removed after the draw, as the palette stays with the image and would carry it
    // into the next use.
    if (palette != nullptr) palette->resetShading();
}

// ---- WMMGroup -----------------------------------------------------------------------------

WMMGroup::WMMGroup(WWindow* parent, const Rect& rect) : WGroupBox(parent, rect) {}

WMMGroup::~WMMGroup() = default;
