// ImageZAR: construction, the row table, row seeking and the decoders.

#include "engine/image/ImageZAR.h"

#include <algorithm>

#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarReadyPixels.h"
#include "engine/report/ErrorReporter.h"

namespace {

// Turns run-length coded rows back into plain pixels and finds single rows and pixels inside them.
// Rows carry no header, so buildRowTable walks the run data from the start and notes where each
// row begins. Decoding then goes from rowOffset through seekRun to decodeSpan, which hands pixel
// after pixel to a callback from getPixel, createImage32 or splitPaletteAndAlpha. The run data,
// the pixel pointer and the ready pixels belong together, so attachRunData must follow a change of
// the runs.
PixelFormat zarFormat() {
    PixelFormat format;
    format.name = String("zar");
    return format;
}

/// Payload bytes of a run of n pixels of the kind.
std::size_t payloadBytes(ZarRunKind kind, std::size_t n) {
    switch (kind) {
        case ZarRunKind::Transparent:
            return 0;
        case ZarRunKind::Translucent:
            return 2 * n;
        // Opaque runs hold one index per pixel and shadow runs one alpha, so both take a byte
        // each: 5 pixels need 5 bytes, against 10 when translucent.
        default:
            return n;
    }
}

// Zero width or height is accepted, even at the right or bottom edge; callers must not decode such
// a rectangle.
bool insideImageOrEmpty(const Rect& r, const Image& image) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= image.width() &&
           r.bottom <= image.height();
}

}  // namespace

ImageZAR::ImageZAR() : Image(zarFormat(), Point(0, 0)) {}

// The result of encode is dropped here, so a failure shows only as a 0 x 0 image.
ImageZAR::ImageZAR(Image& source, bool takeAlphaOut) : ImageZAR() { encode(source, takeAlphaOut); }

ImageZAR::ImageZAR(Image& color, Image& alpha, bool removeAlphaBlack) : ImageZAR() {
    encodeWithAlpha(color, alpha, removeAlphaBlack);
}

// Defined here because the header only declares ZarReadyPixels, and unique_ptr needs the complete
// type to delete it.
ImageZAR::~ImageZAR() = default;

std::size_t ImageZAR::memorySize() const {
    return runData_.size() + format_.memorySize() + (palette_ ? palette_->memorySize() : 0) + readyPixelBytes() + 16;
}

const ZarReadyPixels* ImageZAR::readyPixels(ZarReadyForm form, const std::uint8_t* table,
                                            std::uint32_t opacity) const {
    // Created on the first request, so an image that never asks for ready pixels does not carry
    // the object.
    if (!ready_) ready_ = std::make_unique<ZarReadyPixels>();
    return ready_->prepare(*this, form, table, opacity) ? ready_.get() : nullptr;
}

std::size_t ImageZAR::readyPixelBytes() const { return ready_ ? ready_->memorySize() : 0; }

bool ImageZAR::hasReadyPixels() const { return ready_ && ready_->built(); }

void ImageZAR::setPixel(Point, Color) {}

Image& ImageZAR::rect(const Rect&, Color, bool, const Rect*) { return *this; }

bool ImageZAR::lock() { return true; }

void ImageZAR::unlock() {}

// The palette, shadow index and format stay as they are; only size, runs and what is derived from
// them go.
void ImageZAR::clearRuns() {
    width_ = 0;
    height_ = 0;
    pitch_ = 0;
    runData_.clear();
    rowOffsets_.clear();
    attachRunData();
}

void ImageZAR::attachRunData() {
    // The vector may have a new buffer after a move or refill, so the old pointer cannot be kept.
    // An empty vector may still answer a non-null data(), hence the explicit null.
    usePixels(runData_.empty() ? nullptr : runData_.data());
    ready_.reset();
}

void ImageZAR::paddedColors(Color out[256]) const {
    std::fill(out, out + 256, Color());
    if (!palette_) return;
    const std::vector<Color>& colors = palette_->colors();
    // Surplus colours are cut off and missing ones stay zero, so any 8-bit index can be looked up
    // without a range check.
    std::copy_n(colors.begin(), std::min<std::size_t>(colors.size(), 256), out);
}

// --- rows --------------------------------------------------------------------

bool ImageZAR::buildRowTable() {
    // A filled table is kept, whether it came from the encoder or an earlier call; emptying
    // rowOffsets_ is what brings about a new check.
    if (!rowOffsets_.empty() || width_ <= 0 || height_ <= 0) return true;

    // Indices are checked against the palette the image came with; an image
    // stored without colours gets its palette later and draws through tables
    // padded to 256 entries, so any index is safe there.
    const std::size_t colorCount = palette_ && palette_->size() > 0 ? palette_->size() : 256;
    // Shadow runs store no index, so the one shared index is checked once here and applied to each
    // row that uses it.
    const bool shadowInRange = shadowIndex_ < colorCount;
    const std::uint8_t* data = runData_.data();
    const std::size_t end = runData_.size();
    const auto width = static_cast<std::size_t>(width_);

    // Rows start out as missing, so those never reached after an early stop draw nothing. The
    // extra last entry takes the end of the final row.
    rowOffsets_.assign(static_cast<std::size_t>(height_) + 1, kNoRow);
    std::size_t position = 0;
    std::int32_t badRows = 0;
    // Two kinds of damage are told apart. A bad colour spoils only its own row, because the run
    // lengths still lead to the next one. A broken length or missing data ends the walk, since the
    // start of every later row is then unknown.
    enum class Stop { None, PastEdge, DataEnds } stop = Stop::None;
    std::int32_t y = 0;
    for (; y < height_ && stop == Stop::None; ++y) {
        const std::size_t rowStart = position;
        std::size_t sum = 0;
        bool valid = true;
        while (sum < width) {
            if (position >= end) {
                stop = Stop::DataEnds;
                break;
            }
            const std::uint8_t control = data[position++];
            // The low two bits cover exactly the four kinds. Control byte 22 is 5 * 4 + 2: five
            // translucent pixels, followed by 10 payload bytes.
            const auto kind = static_cast<ZarRunKind>(control & 3);
            const std::size_t n = control >> 2;
            const std::size_t payload = payloadBytes(kind, n);
            // position never exceeds end here, so the subtraction cannot wrap. The test must come
            // before the index loops below, which read the payload.
            if (end - position < payload) {
                stop = Stop::DataEnds;
                break;
            }
            // A row must be filled exactly: at width 10 with 8 pixels done, a run of 5 would reach
            // 13 and stops the walk.
            if (sum + n > width) {
                stop = Stop::PastEdge;
                break;
            }
            if (kind == ZarRunKind::Opaque) {
                for (std::size_t i = 0; i < n && valid; ++i) valid = data[position + i] < colorCount;
            } else if (kind == ZarRunKind::Translucent) {
                for (std::size_t i = 0; i < n && valid; ++i) valid = data[position + 2 * i] < colorCount;
            } else if (kind == ZarRunKind::Shadow && n > 0) {
                // A shadow run of length 0 draws nothing, so it does not make the row invalid.
                valid = valid && shadowInRange;
            }
            // The position moves on even when the row is already invalid, because the next row is
            // found from it.
            position += payload;
            sum += n;
        }
        // Leaving by break skips ++y, so the warning below names the row in which the data ended.
        if (stop != Stop::None) break;
        if (valid) {
            rowOffsets_[static_cast<std::size_t>(y)] = static_cast<std::int32_t>(rowStart);
        } else {
            ++badRows;
        }
    }
    if (stop == Stop::None) {
        rowOffsets_[static_cast<std::size_t>(height_)] = static_cast<std::int32_t>(position);
    } else if (stop == Stop::PastEdge) {
        reportWarning("image/image_zar", __LINE__, "ZAR run went past edge of image");
    } else {
        reportWarning("image/image_zar", __LINE__, "ZAR run data ends in row %d of %d", static_cast<int>(y),
                      static_cast<int>(height_));
    }
    if (badRows > 0) {
        reportWarning("image/image_zar", __LINE__, "ZAR image has %d rows with colours outside its palette",
                      static_cast<int>(badRows));
    }
    return stop == Stop::None && badRows == 0;
}

const std::uint8_t* ImageZAR::seekRun(const std::uint8_t* rowStart, std::int32_t x, ZarRunKind& kind,
                                      std::int32_t& remaining) {
    // Nothing is bounds-checked here: x must be below the image width and the row must have passed
    // buildRowTable. Example: a row holds control 16 (4 transparent), then control 25 (6 opaque)
    // with its indices. For x = 6 the first run is skipped, x becomes 2, and p ends on the third
    // index with 4 pixels remaining.
    const std::uint8_t* p = rowStart;
    std::uint8_t control = *p++;
    kind = static_cast<ZarRunKind>(control & 3);
    remaining = control >> 2;
    while (x != 0) {
        if (x < remaining) {
            p += payloadBytes(kind, static_cast<std::size_t>(x));
            remaining -= x;
            break;
        }
        p += payloadBytes(kind, static_cast<std::size_t>(remaining));
        // When x equals the run's length, the wanted pixel is the first of the next run, and p
        // already stands on that run's payload once its control byte is read.
        const bool exact = x == remaining;
        x -= remaining;
        control = *p++;
        kind = static_cast<ZarRunKind>(control & 3);
        remaining = control >> 2;
        if (exact) break;
    }
    return p;
}

template <typename Emit>
void ImageZAR::decodeSpan(std::int32_t y, std::int32_t left, std::int32_t count, Emit&& emit) const {
    const std::int32_t offset = rowOffset(y);
    if (offset == kNoRow) {
        // An invalid row still reports every pixel, so callers that fill a new image leave no part
        // of the row unwritten.
        for (std::int32_t i = 0; i < count; ++i) emit(i, ZarRunKind::Transparent, 0, 0);
        return;
    }
    ZarRunKind kind;
    std::int32_t n;
    const std::uint8_t* p = seekRun(runData_.data() + offset, left, kind, n);
    std::int32_t done = 0;
    for (;;) {
        // The first run may be entered in the middle and the last one left early. A run of length
        // 0 gives take = 0 and is simply stepped over.
        const std::int32_t take = std::min(n, count - done);
        for (std::int32_t i = 0; i < take; ++i) {
            switch (kind) {
                case ZarRunKind::Transparent:
                    emit(done + i, kind, 0, 0);
                    break;
                case ZarRunKind::Opaque:
                    emit(done + i, kind, p[i], 255);
                    break;
                case ZarRunKind::Translucent:
                    emit(done + i, kind, p[2 * i], p[2 * i + 1]);
                    break;
                case ZarRunKind::Shadow:
                    // All shadow pixels of the image share one palette index; only their alpha
                    // differs.
                    emit(done + i, kind, shadowIndex_, p[i]);
                    break;
            }
        }
        done += take;
        // Tested before the next control byte is read, because after the last pixel of the last
        // row there may be no more data.
        if (done >= count) break;
        // Reached only when the run was used up, so n is the number of pixels whose payload lies
        // between p and the next control byte.
        p += payloadBytes(kind, static_cast<std::size_t>(n));
        const std::uint8_t control = *p++;
        kind = static_cast<ZarRunKind>(control & 3);
        n = control >> 2;
    }
}

// --- decoders ----------------------------------------------------------------

Color ImageZAR::getPixel(Point p) const {
    if (!palette_ || !Rect(0, 0, width_, height_).contains(p)) return Color();
    Color colors[256];
    paddedColors(colors);
    Color result;
    decodeSpan(p.y, p.x, 1, [&](std::int32_t, ZarRunKind kind, std::uint8_t index, std::uint8_t alpha) {
        if (kind == ZarRunKind::Transparent) return;
        result = colors[index];
        result.a = alpha;
    });
    return result;
}

Ref<Image32> ImageZAR::createImage32(const Rect& r) {
    if (!palette_ || !insideImageOrEmpty(r, *this)) return Ref<Image32>();
    // The answer is not needed: rows found invalid decode as transparent.
    buildRowTable();
    Ref<Image32> image = ifAllocated(
        makeRef<Image32>(Point(static_cast<std::int32_t>(r.width()), static_cast<std::int32_t>(r.height()))));
    // An empty rectangle may begin at x == width, where seekRun would read past the row, so it
    // returns before any decoding.
    if (!image || image->width() == 0 || image->height() == 0) return image;
    Color colors[256];
    paddedColors(colors);
    ImageLock lock(*image);
    if (!lock) return Ref<Image32>();
    for (std::int32_t y = 0; y < image->height(); ++y) {
        std::uint8_t* out = image->row(y);
        decodeSpan(r.top + y, r.left, image->width(),
                   [&](std::int32_t x, ZarRunKind kind, std::uint8_t index, std::uint8_t alpha) {
                       Color c;
                       if (kind != ZarRunKind::Transparent) {
                           c = colors[index];
                           c.a = alpha;
                       }
                       std::uint8_t* px = out + static_cast<std::size_t>(x) * 4;
                       px[0] = c.b;
                       px[1] = c.g;
                       px[2] = c.r;
                       px[3] = c.a;
                   });
    }
    return image;
}

bool ImageZAR::splitPaletteAndAlpha(const Rect& r, Ref<Image8Pal>& indices, Ref<Image8Gray>& alphas) {
    // Both results are cleared first and set only at the very end, so a failure on the way leaves
    // them null.
    indices.reset();
    alphas.reset();
    if (!palette_ || !insideImageOrEmpty(r, *this)) return false;
    buildRowTable();
    const Point size(static_cast<std::int32_t>(r.width()), static_cast<std::int32_t>(r.height()));
    Ref<Image8Pal> indexImage = ifAllocated(makeRef<Image8Pal>(size));
    Ref<Image8Gray> alphaImage = ifAllocated(makeRef<Image8Gray>(size));
    if (!indexImage || !alphaImage) return false;
    indexImage->setPalette(palette_->copyColors(false));
    // The inner scope releases both locks before the images are handed out.
    if (size.x > 0 && size.y > 0) {
        ImageLock indexLock(*indexImage);
        ImageLock alphaLock(*alphaImage);
        if (!indexLock || !alphaLock) return false;
        for (std::int32_t y = 0; y < size.y; ++y) {
            std::uint8_t* indexRow = indexImage->row(y);
            std::uint8_t* alphaRow = alphaImage->row(y);
            decodeSpan(r.top + y, r.left, size.x,
                       [&](std::int32_t x, ZarRunKind, std::uint8_t index, std::uint8_t alpha) {
                           // Transparent pixels arrive as index 0 with alpha 0 and opaque ones
                           // with alpha 255, so the alpha image alone tells them apart from a real
                           // index 0.
                           indexRow[x] = index;
                           alphaRow[x] = alpha;
                       });
        }
    }
    indices = std::move(indexImage);
    alphas = std::move(alphaImage);
    return true;
}
