/*
 * Keeps the state of two passive display controls and paints from it. The image control holds one
 * counted reference, filled from a file, from a copy of the caller's image or by sharing an image
 * as it is. The progress bar turns its fraction into a pixel width when it is set, so drawing only
 * reads the stored width.
 */
#include "engine/gui/WAnimation.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/ImageZAR.h"
#include "engine/style/Style.h"

// ---- WAnimation ------------------------------------------------------------------

WAnimation::WAnimation(WWindow* parent, const Rect& rect, const String& fileName) : WWindow(parent, rect) {
    loadImageFile(fileName);
}

WAnimation::~WAnimation() = default;

void WAnimation::loadImageFile(const String& fileName) {
    // The loaded image is thrown away, so its alpha may be taken out in place.
    if (Ref<Image> loaded = imageFormatManager().loadImage(fileName)) image_ = makeRef<ImageZAR>(*loaded, true);
    invalidate();
}

void WAnimation::setImageFrom(Image* image) {
    // The caller keeps its image: the alpha is copied, not taken out of it.
    if (image != nullptr) image_ = makeRef<ImageZAR>(*image, false);
    invalidate();
}

void WAnimation::setAnimation(ImageZAR* image) {
    // No encoding happens here: the control holds the caller's own object, and null empties the
    // reference, which draw then skips.
    image_ = Ref<ImageZAR>::share(image);
    invalidate();
}

void WAnimation::draw(DrawContext& context) {
    if (image_) context.drawImage(image_.get(), Point(0, 0), nullptr, nullptr);
}

// ---- WProgressBar ----------------------------------------------------------------

WProgressBar::WProgressBar(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}

WProgressBar::~WProgressBar() = default;

void WProgressBar::setProgress(float fraction) {
    // NaN counts as empty.
    const float limited = fraction > 1.0f ? 1.0f : fraction > 0.0f ? fraction : 0.0f;
    // The 4 is a two-pixel border on both sides. At a width of 104, a fraction of 0.5 gives 50,
    // drawn from 2 to 52; the cast drops any part of a pixel.
    const auto fill = static_cast<std::int32_t>(static_cast<float>(width() - 4) * limited);
    if (fill == fillWidth_) return;
    fillWidth_ = fill;
    invalidate();
}

void WProgressBar::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t h = height();
    style.drawSunkenFrame(context, Rect(0, 0, width(), h), true);
    style.drawRaisedFrame(context, Rect(2, 2, fillWidth_ + 2, h - 2), true);
}
