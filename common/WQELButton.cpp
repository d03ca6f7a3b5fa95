#include "common/WQELButton.h"

#include <algorithm>

#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"

namespace {

struct SizeLook {
    const char* prefix;
    Rect labelRect;
    const char* pressSound;
    /// Where the face's lamp and its rim end.
    std::int32_t lampRight;
};

constexpr SizeLook kLooks[] = {
    {"gui/btn/big/", Rect(57, 2, 227, 39), "sound/game/BUTN_BigRed.wav", 46},
    {"gui/btn/med/", Rect(32, 1, 146, 21), "sound/game/BUTN_SmallRed.wav", 24},
    {"gui/btn/small/", Rect(32, 1, 122, 21), "sound/game/BUTN_SmallRed.wav", 24},
};

/// The face's bevel, and the screw's place from its right end.
constexpr std::int32_t kBevel = 2;
constexpr std::int32_t kScrewFromRight = 9;

const SizeLook& lookOf(std::int32_t sizeKind) {
    // Callers pass 0..2; anything else takes the small look rather than read past the table.
    if (sizeKind < 0 || sizeKind > 2) sizeKind = 2;
    return kLooks[sizeKind];
}

/// Draws the overlay with its shading reset, greyed when asked.
void drawOverlay(DrawContext& context, Image* overlay, bool greyed) {
    if (overlay == nullptr) return;
    if (Palette* palette = overlay->palette()) {
        palette->resetShading();
        if (greyed) palette->setTint(ColorVector(0.7f, 0.7f, 0.7f), 1.0f, 1.0f);
    }
    context.drawImage(overlay, Point(0, 0), nullptr, nullptr);
}

}  // namespace

std::uint32_t WQELButton::faceVariant(const String& label) {
    return static_cast<std::uint32_t>(label.hash()) % kFaceVariants;
}

WQELButton::WQELButton(WWindow* parent, const Point& position, const EventCallback& onPress, const String& label,
                       std::int32_t sizeKind)
    : WImageButton(parent, onPress), sizeKind_(sizeKind) {
    const SizeLook& look = lookOf(sizeKind);
    String faceName;
    faceName.format("%s%u", look.prefix, faceVariant(label));
    // The face never changes when pressed: the overlays show the state.
    upImage_ = imageFormatManager().getImage(faceName, true);
    downImage_ = upImage_;
    downOverlay_ = imageFormatManager().getImage(String(look.prefix) + "dn", true);
    upOverlay_ = imageFormatManager().getImage(String(look.prefix) + "up", true);
    // The face follows the label as written; the caption shows it without the key letter's mark.
    const String shown = splitKeyMark(label).shown;
    if (sizeKind == kBig) {
        caption_ = new WQELLargeText(this, look.labelRect, shown, 0);
    } else {
        caption_ = new WQELMediumText(this, look.labelRect, shown, 0);
    }
    labelColor_ = caption_->color();
    pressSound = look.pressSound;
    moveTo(position);
    if (upImage_) setSize(upImage_->size());
    // A face narrower than the label's place cuts the label at its edge: the
    // label's box ends there too, so that what does not fit shows as such.
    if (upImage_ && width() < look.labelRect.right) caption_->setWidth(std::max(0, width() - look.labelRect.left));
    keepLabelClearOfRightEnd(look.labelRect, shown);
    framed_ = false;
    centred_ = false;
}

WQELButton::~WQELButton() = default;

void WQELButton::keepLabelClearOfRightEnd(const Rect& labelRect, const String& label) {
    Font* font = caption_->labelFont();
    // Only over a face that holds the label's place: other faces keep the label where it is.
    if (font == nullptr || width() < labelRect.right) return;
    const std::int32_t textWidth = font->textSize(label).x;
    const std::int32_t overrun = labelRect.left + textWidth - (width() - kLabelRightMargin);
    if (overrun <= 0) return;
    // A long label moves toward the lamp, never onto it.
    const std::int32_t room = std::max(0, labelRect.left - (lookOf(sizeKind_).lampRight + 1 + kLampGap));
    caption_->moveTo(Point(labelRect.left - std::min({overrun, kMaxLabelShift, room}), labelRect.top));
}

std::vector<Rect> WQELButton::drawnFrames() const {
    // The plate between the lamp and the screw, inside the bevel, less the strip beside the lamp.
    return {Rect(lookOf(sizeKind_).lampRight + 1 + kLampGap, kBevel, width() - kScrewFromRight - 1, height() - kBevel)};
}

void WQELButton::draw(DrawContext& context) {
    WImageButton::draw(context);
    caption_->setColor(isEnabled() ? labelColor_ : ColorVector(0.6f, 0.6f, 0.6f));
    if (isPressed()) {
        drawOverlay(context, downOverlay_.get(), false);
    } else {
        drawOverlay(context, upOverlay_.get(), !isEnabled());
    }
}
