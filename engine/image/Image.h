#pragma once
// The abstract base of every raster image. It holds the size, the pixel
// format, an optional palette and the pixel rows, and implements every
// operation generically through getPixel and setPixel; the kinds override the
// operations that matter for speed. Generic paths known to be slow report a
// "Performance issue" warning each time they run.
//
// Pixel memory may be touched only inside a lock bracket (ImageLock, or
// beginPixelAccess/endPixelAccess): the first user calls lock(), the last
// calls unlock(), so nested users cost nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/image/Color.h"
#include "engine/image/PixelFormat.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"

class Font;
class Palette;
class Image8Gray;
class Image8Pal;
class Image32;

/// How a new image's pixel memory starts: zeroed, or left unset for a
/// decoder that writes every byte before anyone reads one (saves clearing
/// the whole picture on each load).
enum class PixelStart { zeroed, unset };

class Image : public Object {
public:
    /// One reference; no pixel memory yet (each kind's constructor supplies it).
    Image(const PixelFormat& format, Point size);
    ~Image() override;

    String className() const override;

    // --- per-pixel access: the caller locks; getPixel has no bounds check ---
    virtual Color getPixel(Point p) const = 0;
    /// Every kind ignores a point outside the image.
    virtual void setPixel(Point p, Color c) = 0;

    // --- drawing ---
    virtual Image& drawText(Point position, Font& font, const String& text, const Rect* clip);
    virtual Image& line(Point a, Point b, Color c, const Rect* clip);
    /// The ellipse inscribed in the rectangle.
    virtual Image& ellipse(const Rect& r, Color c, bool filled, const Rect* clip);
    /// A rectangle whose corners are quarter ellipses of the given radii.
    virtual Image& ellipse(const Rect& r, Point radii, Color c, bool filled, const Rect* clip, bool noEdges);
    virtual Image& rect(const Rect& r, Color c, bool filled, const Rect* clip);
    /// Moves a region of the image within itself; only display images can.
    virtual Image& scroll(Point destination, const Rect* source, const Rect* clip);

    // --- conversions ---
    /// A paletted copy with a palette chosen for this image; null on failure.
    virtual Ref<Image8Pal> createPaletted(bool dither);
    /// A paletted copy using a 256-entry copy of the palette.
    virtual Ref<Image8Pal> createImage8Pal(const Palette& palette, bool dither);
    /// Fills the palette with at most min(count, 256) colours chosen for this
    /// image; answers the number of colours, 0 when no palette could be made.
    virtual int generatePalette(int colorCount, Palette& palette);
    virtual Ref<Image8Gray> createGrayscale();
    /// The alpha bytes as a grey image.
    virtual Ref<Image8Gray> createAlpha();
    /// An opaque Image32 with the colours unpremultiplied by the alpha image,
    /// whose bytes are raised in place; null unless it is 8-bit and this size.
    virtual Ref<Image32> createRemoveAlphaBlack(Image& alphaImage);
    virtual Ref<Image> createResized(float xFactor, float yFactor);
    /// Nearest-neighbour resize into a new Image32.
    virtual Ref<Image> createResized(Point size);
    /// Null when the rectangle is empty.
    virtual Ref<Image> createCropped(const Rect& r);
    /// Bounding box of the pixels whose alpha exceeds the threshold.
    virtual Rect findOptimalCropRect(std::uint8_t threshold);
    /// A new image of the same kind and the given size.
    virtual Ref<Image> createCompatible(Point size);
    virtual Ref<Image> clone();
    /// Copies the (clipped) source rectangle to the destination point, alpha included, without blending.
    virtual void copyTo(Image& destination, Point at, const Rect* source, const Rect* clip);
    /// copyTo with Floyd-Steinberg error diffusion; written pixels are opaque.
    virtual void copyDithered(Image& destination, Point at, const Rect* source, const Rect* clip);

    virtual bool lock();
    virtual void unlock();

    // --- non-virtual helpers ---
    /// The pixel when the point lies in the usable area and the lock holds,
    /// else the colour with all bytes 0.
    Color getPixelClipped(Point p, const Rect* clip);
    void setPixelClipped(Point p, Color c, const Rect* clip);

    struct CopyRects {
        Rect source;
        Rect destination;
    };
    /// The clipping of every copy of this image's source rectangle to the
    /// destination point; nothing is copied when either result is empty.
    CopyRects clipCopyRects(const Image& destination, Point at, const Rect* source, const Rect* clip) const;

    /// Whether the point is one of the image's pixels.
    bool holds(Point p) const { return p.x >= 0 && p.y >= 0 && p.x < width_ && p.y < height_; }
    /// (0, 0, width, height); the null rectangle for an empty image.
    Rect bounds() const { return Rect(0, 0, width_, height_); }
    /// The image's rectangle intersected with the clip rectangle when one is given.
    Rect usableArea(const Rect* clip) const;
    /// The pixels a filled rectangle covers: the rectangle within the usable
    /// area; empty when nothing is to be drawn.
    Rect fillArea(const Rect& r, const Rect* clip) const;

    /// Lock counting: raises the counter and calls lock() for the first user.
    /// False (counter unchanged) when lock() fails.
    bool beginPixelAccess();
    /// Lowers the counter and calls unlock() when the last user leaves.
    void endPixelAccess();

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    Point size() const { return Point(width_, height_); }
    const PixelFormat& format() const { return format_; }
    Palette* palette() const { return palette_.get(); }
    void setPalette(Ref<Palette> palette);
    std::ptrdiff_t pitch() const { return pitch_; }
    std::uint8_t* pixels() const { return pixels_; }
    std::int32_t lockCount() const { return lockCount_; }
    /// The first byte of row y.
    std::uint8_t* row(std::int32_t y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_; }

    /// The most pixel memory one image may own; larger images are refused
    /// like an allocation that failed.
    static constexpr std::size_t kMaxPixelBytes = std::size_t{1} << 30;

    /// Resets the run-wide count of generic copy warnings.
    static void resetCopyWarningsForTests();

protected:
    /// Allocates height rows of pitch bytes plus extra bytes, zeroed unless
    /// start says unset; false when the memory cannot be had or exceeds
    /// kMaxPixelBytes (pixels stay null and every lock then fails).
    bool allocatePixels(std::size_t extraBytes = 0, PixelStart start = PixelStart::zeroed);
    /// Points the image at memory its caller owns.
    void usePixels(std::uint8_t* pixels) { pixels_ = pixels; }
    /// copyTo between images of one pixel layout: the clipped rows byte for
    /// byte (memmove, so the destination may be this image); a destination
    /// without pixel rows of its own takes the generic pixel-by-pixel copy.
    void copyRows(Image& destination, Point at, const Rect* source, const Rect* clip, std::int32_t bytesPerPixel);
    /// Converts count pixels of one row into another layout.
    using RowConverter = void (*)(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count);
    /// The generic copy (its warning included) with each clipped row
    /// converted at once: convert must store what setPixel(getPixel()) would.
    void copyConvertedRows(Image& destination, Point at, const Rect* source, const Rect* clip, std::int32_t sourceBytes,
                           std::int32_t destinationBytes, RowConverter convert);
    /// findOptimalCropRect over the alpha alphaAt(x, y) answers: the smallest
    /// rectangle around the pixels above the threshold; (width - 1,
    /// height - 1, 1, 1) when there is none or the pixels cannot be locked.
    template <typename AlphaAt>
    Rect cropRectAbove(std::uint8_t threshold, AlphaAt alphaAt);
    /// Answers the new image, or null when its pixel memory could not be allocated.
    template <typename T>
    static Ref<T> ifAllocated(Ref<T> image) {
        if (image && image->pixels() == nullptr) return Ref<T>();
        return image;
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelFormat format_;
    Ref<Palette> palette_;
    std::ptrdiff_t pitch_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::int32_t lockCount_ = 0;

private:
    std::unique_ptr<std::uint8_t[]> ownedPixels_;
};

/// Holds one lock bracket on an image for a scope; test it before use.
class ImageLock {
public:
    explicit ImageLock(Image& image) : image_(image), locked_(image.beginPixelAccess()) {}
    ~ImageLock() {
        if (locked_) image_.endPixelAccess();
    }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
    explicit operator bool() const { return locked_; }

private:
    Image& image_;
    bool locked_;
};

template <typename AlphaAt>
Rect Image::cropRectAbove(std::uint8_t threshold, AlphaAt alphaAt) {
    ImageLock lock(*this);
    if (!lock) return Rect(width_ - 1, height_ - 1, 1, 1);
    Rect found(width_ - 1, height_ - 1, 0, 0);
    for (std::int32_t y = 0; y < height_; ++y) {
        for (std::int32_t x = 0; x < width_; ++x) {
            if (alphaAt(x, y) <= threshold) continue;
            found.left = std::min(found.left, x);
            found.top = std::min(found.top, y);
            found.right = std::max(found.right, x);
            found.bottom = std::max(found.bottom, y);
        }
    }
    return Rect(found.left, found.top, found.right + 1, found.bottom + 1);
}
