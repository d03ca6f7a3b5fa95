/*
 * Keeps each pixel as a two-byte word and turns it into a colour, or back, through the masks of
 * its format. Reads, writes and translucent fills share loadWord and storeWord, which fix the byte
 * order in memory. An image either allocates its own rows or is handed memory by a derived class.
 * Callers hold the lock around single-pixel access, while a filled rect takes it itself.
 */
#include "engine/image/Image16.h"

#include <cstring>

#include "engine/image/ChannelMath.h"

namespace {

PixelFormat withDepth16(const PixelFormat& format) {
    PixelFormat f(format);
    f.bitsPerPixel = 16;
    return f;
}

// Building the word from bytes makes it independent of the host's byte order and of alignment:
// bytes 0x1F, 0xF8 give 0xF81F.
std::uint16_t loadWord(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

void storeWord(std::uint8_t* at, std::uint32_t word) {
    at[0] = static_cast<std::uint8_t>(word);
    at[1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace

Image16::Image16(const PixelFormat& format, Point size) : Image(withDepth16(format), size) { allocatePixels(); }

Image16::Image16(const PixelFormat& format, Point size, std::uint8_t* externalPixels)
    : Image(withDepth16(format), size) {
    usePixels(externalPixels);
}

Color Image16::getPixel(Point p) const {
    return format_.decodeMasked(loadWord(row(p.y) + static_cast<std::ptrdiff_t>(p.x) * 2));
}

void Image16::setPixel(Point p, Color c) {
    if (!holds(p)) return;
    storeWord(row(p.y) + static_cast<std::ptrdiff_t>(p.x) * 2, format_.encodeMasked(c));
}

Ref<Image> Image16::createCompatible(Point newSize) { return ifAllocated(makeRef<Image16>(format_, newSize)); }

Image& Image16::rect(const Rect& r, Color c, bool filled, const Rect* clip) {
    if (!filled) return Image::rect(r, c, false, clip);
    const Rect area = fillArea(r, clip);
    // Checked before locking, so a fill that is clipped away does not touch the pixel memory.
    if (area.isEmpty()) return *this;
    ImageLock lock(*this);
    if (!lock) return *this;
    const std::uint32_t word = format_.colorToPixel(c);
    const unsigned a = c.a;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint8_t* out = row(y) + static_cast<std::ptrdiff_t>(area.left) * 2;
        for (std::int32_t x = area.left; x < area.right; ++x, out += 2) {
            if (a == 255) {
                storeWord(out, word);
                continue;
            }
            // A colour that is not opaque needs the old pixel: it is decoded, blended per channel
            // and encoded again.
            const Color old = format_.decodeMasked(loadWord(out));
            const Color mixed(channelmath::blendChannel(c.b, old.b, a), channelmath::blendChannel(c.g, old.g, a),
                              channelmath::blendChannel(c.r, old.r, a), 255);
            storeWord(out, format_.encodeMasked(mixed));
        }
    }
    return *this;
}
