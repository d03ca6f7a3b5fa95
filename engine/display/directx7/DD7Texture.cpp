/*
 * Prepares 32-bit pixels, alpha in the top byte, for textures whose size and precision the device
 * limits. The level that chooseTextureSize picks is the shift downscaleByLevel takes, so both must
 * see the same image size. ditherToPrecision and premultiplyIfTranslucent rewrite a tightly packed
 * buffer in place, without row padding. The functions share no state and depend only on their
 * arguments.
 */
#include "engine/display/directx7/DD7Texture.h"

#include <algorithm>
#include <bit>

#include "engine/render/DirectX7_Render/RenderStates.h"

namespace {

// 0xF800 gives 11. An empty mask gives 32, which is too large to shift a 32-bit value by, so check
// the bit count before using it.
std::int32_t lowestBit(std::uint32_t mask) { return mask == 0 ? 32 : std::countr_zero(mask); }
std::int32_t bitCount(std::uint32_t mask) { return std::popcount(mask); }

// Smallest power of two not below the value: 600 gives 1024 and 512 stays 512. Zero and negative
// values give 1, and the result stops at 2^31, which needs the 64-bit type.
std::int64_t nextPowerOfTwo(std::int64_t value) {
    std::int64_t p = 1;
    while (p < value && p < (std::int64_t{1} << 31)) p <<= 1;
    return p;
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

TextureFormat TextureFormat::from(const platform::gfx::PixelFormat& format) {
    TextureFormat t;
    t.pixelFormat = format;
    // Rounds up to whole bytes, so a 15-bit format takes 2.
    t.bytesPerPixel = static_cast<std::int32_t>((format.bitCount + 7) / 8);
    t.redBits = bitCount(format.redMask);
    t.greenBits = bitCount(format.greenMask);
    t.blueBits = bitCount(format.blueMask);
    t.redShift = lowestBit(format.redMask);
    t.greenShift = lowestBit(format.greenMask);
    t.blueShift = lowestBit(format.blueMask);
    // Without the flag the alpha mask is ignored, and the defaults of 0 bits and shift 32 stay.
    if ((format.flags & platform::gfx::kPfAlphaPixels) != 0) {
        t.alphaBits = bitCount(format.alphaMask);
        t.alphaShift = lowestBit(format.alphaMask);
    }
    return t;
}

TextureSize chooseTextureSize(std::int32_t width, std::int32_t height, std::uint32_t flags, std::int32_t textureDetail,
                              const RenderStates& states) {
    std::int64_t w = width, h = height;
    if (states.pow2Textures) {
        w = nextPowerOfTwo(w);
        h = nextPowerOfTwo(h);
    }
    // Done after the rounding, so the larger side is still a power of two when both are required.
    if (states.squareTextures) w = h = std::max(w, h);
    // A device that names no limit has none.
    const std::int64_t maxW = states.maxTextureWidth > 0 ? states.maxTextureWidth : std::int64_t{1} << 31;
    const std::int64_t maxH = states.maxTextureHeight > 0 ? states.maxTextureHeight : std::int64_t{1} << 31;
    TextureSize size;
    // At full size nothing is reduced; an image over the limits is reported through fits instead.
    // The other branch leaves fits true.
    if ((flags & textureBuild::kFullSize) != 0) {
        size.fits = w <= maxW && h <= maxH;
    } else {
        // Halves until the requested detail level is reached and the width fits. With width 1024,
        // textureDetail 1 and a limit of 256, it goes 512, then 256, and ends at level 2. A height
        // of 512 then becomes 128.
        while ((size.level < textureDetail || w > maxW) && w > 1) {
            w >>= 1;
            ++size.level;
        }
        h >>= size.level;
        while (h > maxH && h > 1) {
            h >>= 1;
            ++size.level;
        }
    }
    // The shift can bring the height of a flat image to 0, so 1 is the floor even when the device
    // names no minimum.
    w = std::max<std::int64_t>({w, states.minTextureWidth, 1});
    h = std::max<std::int64_t>({h, states.minTextureHeight, 1});
    size.width = static_cast<std::int32_t>(std::min<std::int64_t>(w, std::int64_t{1} << 30));
    size.height = static_cast<std::int32_t>(std::min<std::int64_t>(h, std::int64_t{1} << 30));
    return size;
}

// The pitch counts pixels, not bytes. Columns and rows that don't fill a whole block are dropped:
// a width of 5 at level 1 gives 2.
std::vector<std::uint32_t> downscaleByLevel(const std::uint32_t* pixels, std::int32_t pitch, std::int32_t width,
                                            std::int32_t height, std::int32_t level) {
    const std::int32_t outWidth = width >> level, outHeight = height >> level, block = 1 << level;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(outWidth, 0)) * std::max(outHeight, 0));
    for (std::int32_t oy = 0; oy < outHeight; ++oy) {
        for (std::int32_t ox = 0; ox < outWidth; ++ox) {
            std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
            for (std::int32_t y = oy * block; y < (oy + 1) * block; ++y) {
                for (std::int32_t x = ox * block; x < (ox + 1) * block; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * pitch + x];
                    const std::uint32_t a = channel(p, 24);
                    alpha += a;
                    red += std::uint64_t{channel(p, 16)} * a;
                    green += std::uint64_t{channel(p, 8)} * a;
                    blue += std::uint64_t{channel(p, 0)} * a;
                }
            }
            std::uint32_t result = 0;
            // A fully transparent block stays 0, which also keeps avg from dividing by zero.
            if (alpha != 0) {
                // Colours are divided by the alpha sum but alpha by the pixel count, so
                // transparent pixels don't darken an edge. One opaque red pixel among three
                // transparent ones gives red 255 and alpha 255 / 4 = 63.
                const auto avg = [alpha](std::uint64_t sum) { return std::min<std::uint64_t>(sum / alpha, 255); };
                const std::uint64_t a = alpha / (std::uint64_t{1} << (2 * level));
                result = static_cast<std::uint32_t>((a << 24) | (avg(red) << 16) | (avg(green) << 8) | avg(blue));
            }
            out[static_cast<std::size_t>(oy) * outWidth + ox] = result;
        }
    }
    return out;
}

// Up to 15 the error passes unchanged, from 16 to 47 the excess is halved, and from 48 on it stays
// at 32. So 30 becomes 23, and -30 becomes -23.
std::int32_t limitDitherError(std::int32_t error) {
    const std::int32_t magnitude = std::abs(error);
    std::int32_t limited = magnitude;
    if (magnitude >= 48) {
        limited = 32;
    } else if (magnitude >= 16) {
        limited = 16 + (magnitude - 16) / 2;
    }
    return error < 0 ? -limited : limited;
}

// These are the low bits the format cannot hold: 205 at 5 bits leaves 205 & 7 = 5.
std::int32_t ditherErrorOf(std::int32_t stored, std::int32_t bits) {
    if (bits >= 8) return 0;
    return stored & ((1 << (8 - bits)) - 1);
}

void ditherToPrecision(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                       std::int32_t redBits, std::int32_t greenBits, std::int32_t blueBits) {
    if (width <= 0 || height <= 0) return;
    const std::int32_t shifts[3] = {16, 8, 0};
    const std::int32_t bits[3] = {redBits, greenBits, blueBits};
    // Errors in sixteenths, one slot of margin on each side.
    const std::size_t span = static_cast<std::size_t>(width) + 2;
    for (int c = 0; c < 3; ++c) {
        if (bits[c] >= 8) continue;
        std::vector<std::int32_t> current(span, 0), next(span, 0);
        for (std::int32_t y = 0; y < height; ++y) {
            const bool forward = y % 2 == 0;
            const std::int32_t step = forward ? 1 : -1;
            std::fill(next.begin(), next.end(), 0);
            for (std::int32_t i = 0; i < width; ++i) {
                const std::int32_t x = forward ? i : width - 1 - i;
                std::uint32_t& p = pixels[static_cast<std::size_t>(y) * width + x];
                // Adding 8 rounds the sixteenths to the nearest whole step. The index is one
                // higher than x because of the left margin slot.
                const std::int32_t error = limitDitherError((current[static_cast<std::size_t>(x) + 1] + 8) >> 4);
                const std::int32_t value = std::clamp(static_cast<std::int32_t>(channel(p, shifts[c])) + error, 0, 255);
                p = (p & ~(0xFFu << shifts[c])) | (static_cast<std::uint32_t>(value) << shifts[c]);
                const std::int32_t passed = ditherErrorOf(value, bits[c]);
                const std::size_t at = static_cast<std::size_t>(x) + 1;
                // The weights add up to 16, so the whole error is handed on. On odd rows step is
                // -1, which mirrors the pattern; the margin slots take what falls off either end.
                current[at + step] += passed * 7;
                next[at - step] += passed * 3;
                next[at] += passed * 5;
                next[at + step] += passed * 1;
            }
            std::swap(current, next);
        }
    }
}

bool premultiplyIfTranslucent(std::vector<std::uint32_t>& pixels) {
    if (pixels.empty()) return false;
    std::size_t translucent = 0;
    for (const std::uint32_t p : pixels) translucent += channel(p, 24) < 0xDD ? 1 : 0;
    // Compares in integers: of 100 pixels, 10 translucent ones return false and 11 go on.
    if (translucent * 100 < pixels.size() * 11) return false;
    for (std::uint32_t& p : pixels) {
        const std::uint32_t a = channel(p, 24);
        // Alpha becomes opaque once it is folded into the colours. The shift divides by 256, so
        // even a channel of 255 at alpha 255 ends at 254.
        p = 0xFF000000u | (((channel(p, 16) * a) >> 8) << 16) | (((channel(p, 8) * a) >> 8) << 8) |
            ((channel(p, 0) * a) >> 8);
    }
    return true;
}
