/*
 * Defines the pixel layouts and converts pixels between them. kindOf turns a format description
 * into a kind, and the other functions work from that kind. A conversion loads a pixel's bytes
 * into one value, widens it to 8-bit channels as 0xAARRGGBB, packs those for the target kind and
 * stores the bytes. Depth kinds have a size but no channels, so they can be copied but not
 * converted. Nothing here keeps state that changes between calls.
 */
#include <cstring>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/GfxInternal.h"

namespace platform::gfx {

bool Guid::isNull() const {
    for (std::uint8_t b : bytes) {
        if (b != 0) return false;
    }
    return true;
}

PixelFormat PixelFormat::rgb565() { return {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0}; }
PixelFormat PixelFormat::rgb555() { return {kPfRgb, 16, 0x7C00, 0x03E0, 0x001F, 0}; }
PixelFormat PixelFormat::rgb888() { return {kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0}; }
PixelFormat PixelFormat::xrgb8888() { return {kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }
PixelFormat PixelFormat::argb8888() { return {kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}; }
PixelFormat PixelFormat::argb4444() { return {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}; }
PixelFormat PixelFormat::argb1555() { return {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}; }
PixelFormat PixelFormat::palette8() { return {kPfRgb | kPfPaletteIndexed8, 8, 0, 0, 0, 0}; }
PixelFormat PixelFormat::zBuffer16() { return {kPfZBuffer, 16, 0xFFFF, 0, 0, 0}; }
PixelFormat PixelFormat::zBuffer24() { return {kPfZBuffer, 32, 0xFFFFFF, 0, 0, 0}; }

// Matches whole formats, every mask and flag included. The 565 masks with an extra alpha flag, for
// example, give Unknown.
PixelKind kindOf(const PixelFormat& format) {
    constexpr std::uint32_t kPalettes =
        kPfPaletteIndexed1 | kPfPaletteIndexed2 | kPfPaletteIndexed4 | kPfPaletteIndexed8 | kPfPaletteIndexedTo8;
    // Depth formats are settled first because they lack the RGB flag that the next test demands.
    if (format.flags == kPfZBuffer) {
        if (format == PixelFormat::zBuffer16()) return PixelKind::Z16;
        if (format == PixelFormat::zBuffer24()) return PixelKind::Z24;
        return PixelKind::Unknown;
    }
    // The palette test is needed beside the RGB one, since palette8 carries both flags.
    if ((format.flags & kPfRgb) == 0 || (format.flags & kPalettes) != 0) return PixelKind::Unknown;
    struct Known {
        PixelFormat format;
        PixelKind kind;
    };
    // Some entries differ in little: rgb888 and xrgb8888 have the same masks and are told apart by
    // bit count, rgb555 and argb1555 by the alpha flag and mask.
    static const Known known[] = {
        {PixelFormat::rgb565(), PixelKind::Rgb565},     {PixelFormat::rgb555(), PixelKind::Rgb555},
        {PixelFormat::argb1555(), PixelKind::Argb1555}, {PixelFormat::argb4444(), PixelKind::Argb4444},
        {PixelFormat::rgb888(), PixelKind::Rgb888},     {PixelFormat::xrgb8888(), PixelKind::Xrgb8888},
        {PixelFormat::argb8888(), PixelKind::Argb8888},
    };
    for (const Known& k : known) {
        if (k.format == format) return k.kind;
    }
    return PixelKind::Unknown;
}

std::int32_t bytesPerPixel(PixelKind kind) {
    switch (kind) {
        case PixelKind::Rgb565:
        case PixelKind::Rgb555:
        case PixelKind::Argb1555:
        case PixelKind::Argb4444:
        case PixelKind::Z16:
            return 2;
        case PixelKind::Rgb888:
            return 3;
        case PixelKind::Xrgb8888:
        case PixelKind::Argb8888:
        case PixelKind::Z24:
            return 4;
        case PixelKind::Unknown:
            break;
    }
    // Unknown has no size; callers must rule it out before they use the result as a pixel step.
    return 0;
}

namespace {

// Repeats the top bits in the low ones so that full intensity stays full: 31 becomes 248 | 7 =
// 255, where a shift alone would stop at 248. Shifting right by 3 gives the old value back.
std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

}  // namespace

// Keeps the top bits of each channel and drops the rest without rounding. As 565, 0xFF8040 becomes
// 31, 32 and 8, which is 0xFC08.
std::uint32_t packPixel(PixelKind kind, std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (kind) {
        case PixelKind::Rgb565:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case PixelKind::Rgb555:
            return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case PixelKind::Argb1555:
            // One bit of alpha is left: 128 and above is opaque, 127 and below is transparent.
            return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case PixelKind::Argb4444:
            return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        case PixelKind::Rgb888:
        case PixelKind::Xrgb8888:
            return argb & 0xFFFFFF;
        case PixelKind::Argb8888:
            return argb;
        default:
            return 0;
    }
}

// Undoes packPixel as far as the kept bits allow: 0xFC08 as 565 comes back as 0xFFFF8242, not
// 0xFFFF8040.
std::uint32_t unpackPixel(PixelKind kind, std::uint32_t p) {
    std::uint32_t a = 0xFF, r = 0, g = 0, b = 0;
    switch (kind) {
        case PixelKind::Rgb565:
            r = expand5((p >> 11) & 31), g = expand6((p >> 5) & 63), b = expand5(p & 31);
            break;
        case PixelKind::Rgb555:
            r = expand5((p >> 10) & 31), g = expand5((p >> 5) & 31), b = expand5(p & 31);
            break;
        case PixelKind::Argb1555:
            a = (p & 0x8000) ? 0xFF : 0;
            r = expand5((p >> 10) & 31), g = expand5((p >> 5) & 31), b = expand5(p & 31);
            break;
        case PixelKind::Argb4444:
            // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255, so 8 gives 136 and 15 gives
            // 255.
            a = ((p >> 12) & 15) * 17, r = ((p >> 8) & 15) * 17, g = ((p >> 4) & 15) * 17, b = (p & 15) * 17;
            break;
        case PixelKind::Rgb888:
        case PixelKind::Xrgb8888:
            return 0xFF000000u | (p & 0xFFFFFF);
        case PixelKind::Argb8888:
            return p;
        default:
            return 0;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Works byte by byte, so it handles 3-byte pixels and unaligned addresses. At most 4 bytes fit the
// value.
std::uint32_t detail::loadPixel(const std::uint8_t* at, std::int32_t bytes) {
    std::uint32_t v = 0;
    for (std::int32_t i = 0; i < bytes; ++i) v |= std::uint32_t{at[i]} << (8 * i);
    return v;
}

void detail::storePixel(std::uint8_t* at, std::int32_t bytes, std::uint32_t v) {
    for (std::int32_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void convertRow(PixelKind from, const std::uint8_t* source, PixelKind to, std::uint8_t* target, std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t inBytes = bytesPerPixel(from), outBytes = bytesPerPixel(to);
    // The same kind is copied byte for byte, which keeps depth values and unused bits intact.
    // memmove allows the rows to overlap; the conversions below do not guard against that.
    if (from == to) {
        std::memmove(target, source, static_cast<std::size_t>(count) * static_cast<std::size_t>(inBytes));
        return;
    }
    if (from == PixelKind::Rgb565 && (to == PixelKind::Xrgb8888 || to == PixelKind::Argb8888)) {
        // The common present path: a 565 back buffer onto a 32-bit window.
        const std::uint32_t top = to == PixelKind::Argb8888 ? 0xFF000000u : 0u;
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint16_t p;
            // memcpy is used here and for the store because a row need not be aligned for 16-bit
            // or 32-bit access.
            std::memcpy(&p, source + 2 * i, 2);
            const std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Widens the channels as expand5 and expand6 do, so the colours equal those of the
            // general loop: 0xFC08 becomes 0xFF8242 below the top byte.
            const std::uint32_t out =
                top | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
            std::memcpy(target + 4 * i, &out, 4);
        }
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // Sources without alpha arrive as opaque, so an Argb8888 target gets 0xFF on top while an
        // Xrgb8888 target gets 0.
        const std::uint32_t argb = unpackPixel(from, detail::loadPixel(source + i * inBytes, inBytes));
        detail::storePixel(target + i * outBytes, outBytes, packPixel(to, argb));
    }
}

}  // namespace platform::gfx
