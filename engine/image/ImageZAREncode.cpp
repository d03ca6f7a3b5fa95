// ImageZAR encoding: any image to a paletted image with an alpha plane, then
// every row cut into runs of the four kinds.

#include <algorithm>

#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"

namespace {

// Alpha below this vanishes; from kOpaqueAlpha up a pixel is drawn opaque.
constexpr std::uint8_t kVisibleAlpha = 26;
// Alphas 26 to 229 are stored in the runs as they are, while 230 to 255 all decode as 255, since
// an opaque run keeps no alpha.
constexpr std::uint8_t kOpaqueAlpha = 230;
// A translucent colour with every channel below this is drawn as shadow.
constexpr std::uint8_t kShadowChannelLimit = 10;

// Besides choosing the kind, this records the darkest shadow colour met so far, so it has to see
// every pixel whose colour may become the shadow index. Without an alpha row everything is opaque.
ZarRunKind classify(std::uint8_t index, const std::uint8_t* alphas, std::int32_t x, const Color* colors,
                    std::int32_t& darkestSum, std::uint8_t& shadowIndex) {
    if (alphas == nullptr) return ZarRunKind::Opaque;
    const std::uint8_t alpha = alphas[x];
    if (alpha < kVisibleAlpha) return ZarRunKind::Transparent;
    if (alpha >= kOpaqueAlpha) return ZarRunKind::Opaque;
    const Color& c = colors[index];
    // One channel at the limit is enough: (9, 9, 10) stays translucent and keeps its index, while
    // (9, 9, 9) becomes shadow and stores only its alpha.
    if (c.r >= kShadowChannelLimit || c.g >= kShadowChannelLimit || c.b >= kShadowChannelLimit) {
        return ZarRunKind::Translucent;
    }
    const std::int32_t sum = c.r + c.g + c.b;
    // Of equally dark colours the first one stays. After (9, 9, 9) with sum 27, a pixel of (3, 3,
    // 3) with sum 9 takes over the index for all shadow pixels of the image.
    if (sum < darkestSum) {
        darkestSum = sum;
        shadowIndex = index;
    }
    return ZarRunKind::Shadow;
}

void writeRun(ZarRunKind kind, const std::uint8_t* indices, const std::uint8_t* alphas, std::int32_t start,
              std::int32_t length, std::vector<std::uint8_t>& out) {
    // The length must not exceed 63: 63 * 4 + 3 is 255, the most a byte holds.
    out.push_back(static_cast<std::uint8_t>(length * 4 + static_cast<std::int32_t>(kind)));
    for (std::int32_t x = start; x < start + length; ++x) {
        switch (kind) {
            case ZarRunKind::Transparent:
                break;
            case ZarRunKind::Opaque:
                out.push_back(indices[x]);
                break;
            case ZarRunKind::Translucent:
                out.push_back(indices[x]);
                out.push_back(alphas[x]);
                break;
            case ZarRunKind::Shadow:
                out.push_back(alphas[x]);
                break;
        }
    }
}

}  // namespace

void ImageZAR::encodeRow(const std::uint8_t* indices, const std::uint8_t* alphas, const Color* colors,
                         std::int32_t width, std::vector<std::uint8_t>& out, std::int32_t& darkestSum,
                         std::uint8_t& shadowIndex) {
    if (width <= 0) return;
    ZarRunKind runKind = classify(indices[0], alphas, 0, colors, darkestSum, shadowIndex);
    std::int32_t runStart = 0;
    for (std::int32_t x = 1; x < width; ++x) {
        const ZarRunKind kind = classify(indices[x], alphas, x, colors, darkestSum, shadowIndex);
        // A run ends when the kind changes or it is full. 100 opaque pixels become runs of 63 and
        // 37 with control bytes 253 and 149, 102 bytes in all.
        if (kind != runKind || x - runStart == kMaxRunLength) {
            writeRun(runKind, indices, alphas, runStart, x - runStart, out);
            runKind = kind;
            runStart = x;
        }
    }
    // The last run is still open after the loop and holds 1 to 63 pixels.
    writeRun(runKind, indices, alphas, runStart, width - runStart, out);
}

// Both images must already be open for pixel access and palette_ must be set, since classify
// judges colours through it. After a false answer the caller has to call clearRuns, as row offsets
// may have been added.
bool ImageZAR::encodeRows(Image& source8, Image* alpha8) {
    runData_.clear();
    rowOffsets_.clear();
    if (source8.width() < 1 || source8.height() < 1) return false;
    const auto width = static_cast<std::size_t>(source8.width());
    const auto height = static_cast<std::size_t>(source8.height());

    // The worst case is a translucent pixel for every pixel plus a control
    // byte per run; reserving it keeps the buffer from growing while encoding.
    std::vector<std::uint8_t> image;
    image.reserve(std::min<std::size_t>(height * (3 * width + 4), kMaxRunDataBytes));
    rowOffsets_.reserve(height);

    Color colors[256];
    paddedColors(colors);
    // Shadow colours sum to 27 at most, so the first shadow pixel always replaces this start value
    // and sets the index.
    std::int32_t darkestSum = 255;
    for (std::int32_t y = 0; y < source8.height(); ++y) {
        // Taken before the row is encoded, so it is the offset of the row's first control byte.
        // The size check after each row keeps these offsets within 32 bits.
        rowOffsets_.push_back(static_cast<std::int32_t>(image.size()));
        encodeRow(source8.row(y), alpha8 != nullptr ? alpha8->row(y) : nullptr, colors, source8.width(), image,
                  darkestSum, shadowIndex_);
        // Larger run data could not be read back.
        if (image.size() > kMaxRunDataBytes) return false;
    }
    runData_ = std::move(image);
    return true;
}

bool ImageZAR::encodeIndexed(Image& source8, Image* alpha8) {
    clearRuns();
    if (source8.format().bitsPerPixel != 8 || (alpha8 != nullptr && alpha8->format().bitsPerPixel != 8) ||
        (alpha8 != nullptr && alpha8->size() != source8.size())) {
        return false;
    }

    // The colours are copied, so the resize below does not touch the source's palette. A source
    // without colours gets a gray ramp.
    Ref<Palette> palette = source8.palette() != nullptr ? source8.palette()->copyColors(false) : makeRef<Palette>();
    if (palette->size() == 0) palette->setGrayRamp();
    // With 256 entries every index an 8-bit source can hold has a colour.
    palette->colors().resize(256);
    palette_ = palette;

    ImageLock sourceLock(source8);
    if (!sourceLock) return false;
    Image* lockedAlpha = nullptr;
    if (alpha8 != nullptr) {
        if (!alpha8->beginPixelAccess()) return false;
        lockedAlpha = alpha8;
    }
    shadowIndex_ = 0;
    const bool encoded = encodeRows(source8, alpha8);
    // Runs for success and failure alike, so it must stay ahead of the return below.
    if (lockedAlpha != nullptr) lockedAlpha->endPixelAccess();
    if (!encoded) {
        clearRuns();
        return false;
    }

    width_ = source8.width();
    height_ = source8.height();
    format_ = source8.format();
    // The runs are not 8-bit pixels; a depth of 0 keeps this image from passing the 8-bit tests
    // when it is itself used as a source.
    format_.bitsPerPixel = 0;
    format_.name = String("zar");
    pitch_ = 0;
    attachRunData();
    palette_->resetShading();
    return true;
}

// Works by calling itself with one input converted at a time: first the alpha to 8 bits, then the
// colours to a palette, until encodeIndexed can take both. The alpha comes first, so
// createRemoveAlphaBlack is given an 8-bit one.
bool ImageZAR::encodeWithAlpha(Image& color, Image& alpha, bool removeAlphaBlack) {
    clearRuns();
    if (color.size() != alpha.size()) return false;
    if (alpha.format().bitsPerPixel != 8) {
        Ref<Image8Gray> gray = alpha.createGrayscale();
        if (!gray) return false;
        return encodeWithAlpha(color, *gray, removeAlphaBlack);
    }
    if (color.format().bitsPerPixel == 8) return encodeIndexed(color, &alpha);

    Ref<Image8Pal> paletted;
    if (removeAlphaBlack) {
        Ref<Image32> straight = color.createRemoveAlphaBlack(alpha);
        if (straight) paletted = straight->createPaletted(true);
    } else {
        paletted = color.createPaletted(true);
    }
    if (!paletted) return false;
    // The colours are 8-bit now, so this call goes straight to encodeIndexed and removeAlphaBlack
    // has no further effect.
    return encodeWithAlpha(*paletted, alpha, removeAlphaBlack);
}

bool ImageZAR::encode(Image& source, bool takeAlphaOut) {
    clearRuns();
    const std::uint8_t depth = source.format().bitsPerPixel;
    if (depth == 32) {
        Ref<Image8Gray> alpha;
        auto* image32 = dynamic_cast<Image32*>(&source);
        // Only a real Image32 can give up its alpha in place; any other 32-bit source has it
        // copied, whatever takeAlphaOut says.
        if (takeAlphaOut && image32 != nullptr) {
            alpha = image32->extractAlpha();
        } else {
            alpha = source.createAlpha();
        }
        if (!alpha) return false;
        return encodeWithAlpha(source, *alpha, false);
    }
    // An 8-bit source has no alpha plane, so all its pixels become opaque runs. Other depths are
    // palettized below and come back through this line.
    if (depth == 8) return encodeIndexed(source, nullptr);
    Ref<Image8Pal> paletted = source.createPaletted(true);
    if (!paletted) return false;
    return encode(*paletted, takeAlphaOut);
}
