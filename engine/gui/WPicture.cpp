/*
 * Draws an image inside a window in four ways: once and centred, repeated over the whole area, or
 * as a horizontal or vertical strip with fixed end caps and a repeated middle. The constructors
 * look the image up by name and, when given a position rather than a rectangle, take their size
 * from it. The strip classes then replace one dimension with the length asked for. Each draw works
 * from the window's current size and does nothing without an image.
 */
#include "engine/gui/WPicture.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/style/Style.h"

namespace {

// An empty name gives an empty reference without a lookup, which is how a picture is left blank.
Ref<Image> imageNamed(const String& name) {
    if (name.empty()) return Ref<Image>();
    return imageFormatManager().getImage(name, true);
}

}  // namespace

// ---- WPicture --------------------------------------------------------------------

WPicture::WPicture(WWindow* parent, const Rect& rect, const String& imageName)
    : WWindow(parent, rect), image_(imageNamed(imageName)) {
    setAttribute(kConsumesMouse, true);
}

// Without an image the window keeps the size the base constructor gave it.
WPicture::WPicture(WWindow* parent, const Point& position, const String& imageName)
    : WWindow(parent), image_(imageNamed(imageName)) {
    setAttribute(kConsumesMouse, true);
    moveTo(position);
    if (image_) setSize(Point(image_->width(), image_->height()));
}

WPicture::~WPicture() = default;

// The window keeps its size when no image is found, even if resize is set.
void WPicture::setImage(const String& imageName, bool resize) {
    image_ = imageNamed(imageName);
    if (image_ && resize) setSize(Point(image_->width(), image_->height()));
    invalidate();
}

void WPicture::draw(DrawContext& context) {
    if (!image_) return;
    // The palette is shared with every other user of the image: the tint
    // holds for this draw only.
    Palette* tintedPalette = tinted ? image_->palette() : nullptr;
    const ColorVector oldScale = tintedPalette != nullptr ? tintedPalette->colorScale() : ColorVector::white;
    if (tintedPalette != nullptr) {
        const ColorVector& green = controls::styleOf(*this).color_consoleGreen;
        // Keeps a quarter of every channel so the picture never tints to black: a green component
        // of 0 scales by 0.25, 0.4 by 0.55 and 1 by 1.
        tintedPalette->setColorScale(
            ColorVector(0.25f + 0.75f * green.r, 0.25f + 0.75f * green.g, 0.25f + 0.75f * green.b));
    }
    context.drawImage(image_.get(), imageOrigin(), nullptr, nullptr);
    if (tintedPalette != nullptr) tintedPalette->setColorScale(oldScale);
    resetZarDrawState();
}

// Negative when the image is larger than the window: a 100 pixel wide image in a 64 pixel window
// starts at -18, so it overhangs evenly.
Point WPicture::imageOrigin() const {
    if (!image_) return Point(0, 0);
    return Point((width() - image_->width()) / 2, (height() - image_->height()) / 2);
}

// ---- WTileWindow -----------------------------------------------------------------

WTileWindow::WTileWindow(WWindow* parent, const Rect& rect, const String& imageName)
    : WPicture(parent, rect, imageName) {}

WTileWindow::WTileWindow(WWindow* parent, const Point& position, const String& imageName)
    : WPicture(parent, position, imageName) {}

WTileWindow::~WTileWindow() = default;

// Starts tiling at the window's corner, not at imageOrigin, and does not apply the tint.
void WTileWindow::draw(DrawContext& context) {
    if (!image_) return;
    context.tile(image_.get(), Rect(0, 0, width(), height()));
}

// ---- WHorizTileWindow ------------------------------------------------------------

WHorizTileWindow::WHorizTileWindow(WWindow* parent, const Point& position, std::int32_t width, std::int32_t capWidth,
                                   const String& imageName)
    : WTileWindow(parent, position, imageName), capWidth_(capWidth) {
    if (image_) setSize(Point(this->width(), image_->height()));
    // The parameter hides the width() method here, hence this->width() above. The height set from
    // the image is kept and only the length changes.
    setSize(Point(width, height()));
}

WHorizTileWindow::~WHorizTileWindow() = default;

// Draws the left cap, whole copies of the middle, a cut copy, then the right cap. A 30 pixel image
// with 8 pixel caps has a middle of 14; in a 60 pixel window copies go at 8, 22 and 36, and the
// cut copy fills 50 to 52, where the right cap begins.
void WHorizTileWindow::draw(DrawContext& context) {
    if (!image_) return;
    const std::int32_t iw = image_->width();
    const std::int32_t ih = image_->height();
    const std::int32_t w = width();
    const std::int32_t c = capWidth_;
    const std::int32_t m = iw - 2 * c;
    Rect source(0, 0, c, ih);
    context.drawImage(image_.get(), Point(0, 0), &source, nullptr);
    std::int32_t x = c;
    // Caps that take the whole image leave no middle to repeat.
    if (m > 0) {
        source = Rect(c, 0, iw - c, ih);
        for (; x + m < w; x += m) context.drawImage(image_.get(), Point(x, 0), &source, nullptr);
        // The source's right edge is c plus the gap up to the right cap, c + (w - c - x), which
        // comes to w - x.
        source = Rect(c, 0, w - x, ih);
        context.drawImage(image_.get(), Point(x, 0), &source, nullptr);
    }
    source = Rect(iw - c, 0, iw, ih);
    context.drawImage(image_.get(), Point(w - c, 0), &source, nullptr);
}

// ---- WVertTileWindow -------------------------------------------------------------

WVertTileWindow::WVertTileWindow(WWindow* parent, const Point& position, std::int32_t height, std::int32_t capHeight,
                                 const String& imageName)
    : WTileWindow(parent, position, imageName), capHeight_(capHeight) {
    if (image_) setSize(Point(image_->width(), this->height()));
    setSize(Point(width(), height));
}

WVertTileWindow::~WVertTileWindow() = default;

// The horizontal scheme turned on its side. A 40 pixel high image with 10 pixel caps in a 70 pixel
// window puts middles at 10 and 30. The loop stops at 50, since 50 + 20 is not below 70, and a 10
// pixel piece reaches the bottom cap at 60.
void WVertTileWindow::draw(DrawContext& context) {
    if (!image_) return;
    const std::int32_t iw = image_->width();
    const std::int32_t ih = image_->height();
    const std::int32_t h = height();
    const std::int32_t c = capHeight_;
    const std::int32_t m = ih - 2 * c;
    Rect source(0, 0, iw, c);
    context.drawImage(image_.get(), Point(0, 0), &source, nullptr);
    std::int32_t y = c;
    if (m > 0) {
        source = Rect(0, c, iw, ih - c);
        for (; y + m < h; y += m) context.drawImage(image_.get(), Point(0, y), &source, nullptr);
        source = Rect(0, c, iw, h - y);
        context.drawImage(image_.get(), Point(0, y), &source, nullptr);
    }
    // The bottom cap goes last, so it lies over any middle copy that runs into its place.
    source = Rect(0, ih - c, iw, ih);
    context.drawImage(image_.get(), Point(0, h - c), &source, nullptr);
}
