/*
 * Draws a picture with the button's label over it and sizes the button to that picture. Until
 * setImage has found one, draw paints the label alone.
 */
#include "game/gui/screens/WEffectButton.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/image/ZarDrawState.h"
#include "engine/style/Style.h"

namespace {

/// Off screen until the first layout places it.
const Rect kUnplacedIcon(-100, -100, -100, -100);
constexpr int kCentredLabel = 2;

}  // namespace

WEffectButton::WEffectButton(WWindow* parent, const EventCallback& onPress, const ColorVector& textColor)
    : WButton(parent, kUnplacedIcon, onPress, nullptr, String(), false, textColor, kCentredLabel, false) {
    setFont(controls::styleOf(*this).font_console);
}

WEffectButton::~WEffectButton() = default;

void WEffectButton::setImage(const String& imageName) {
    image_ = imageFormatManager().getImage(imageName, true);
    // The old picture is already replaced here, so a name that yields none leaves the button at
    // its last size with only its label.
    if (image_) setSize(Point(image_->width(), image_->height()));
}

void WEffectButton::draw(DrawContext& context) {
    if (image_) {
        context.drawImage(image_.get(), Point(0, 0), nullptr, nullptr);
        resetZarDrawState();
    }
    WButton::draw(context);
}
