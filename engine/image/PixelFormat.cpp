/*
 * Converts colours to pixel words and back, by depth or through channel masks. setMasks derives a
 * shift and a loss from each mask, and the encoding and decoding depend on those staying in step
 * with the masks, so change masks through it and not by assigning the fields. imageWord chooses
 * between the two kinds of encoding for stored pixels.
 */
#include "engine/image/PixelFormat.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

struct MaskShape {
    std::uint8_t shift = 0;
    std::uint8_t loss = 0;
};

// Measures the lowest run of set bits: 0x07E0 gives shift 5 and, with six bits, loss 2. The mask
// must not be zero, as the shift would then be 32, which is undefined for a 32-bit word.
MaskShape shapeOf(std::uint32_t mask) {
    MaskShape shape;
    unsigned bit = 0;
    while (bit < 32 && (mask & (1u << bit)) == 0) ++bit;
    shape.shift = static_cast<std::uint8_t>(bit);
    unsigned run = 0;
    while (bit < 32 && (mask & (1u << bit)) != 0) {
        ++run;
        ++bit;
    }
    // A run up to the top bit loses nothing; a run wider than 8 bits loses
    // nothing either (a negative loss would make the shifts undefined).
    if (bit < 32 && run < 8) shape.loss = static_cast<std::uint8_t>(8 - run);
    return shape;
}

std::uint32_t encodeChannel(std::uint8_t value, std::uint8_t loss, std::uint8_t shift, std::uint32_t mask) {
    // For green in 565, 200 becomes 200 >> 2 = 50 and then 50 << 5 = 0x640.
    return ((std::uint32_t{value} >> loss) << shift) & mask;
}

std::uint8_t decodeChannel(std::uint32_t pixel, std::uint32_t mask, std::uint8_t shift, std::uint8_t loss) {
    // The lost low bits come back as zeros, so 255 stored in five bits is read as 31 << 3 = 248.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) << loss);
}

}  // namespace

PixelFormat::PixelFormat(int bits) : bitsPerPixel(static_cast<std::uint8_t>(bits)) {
    // Other depths keep zero masks, with which encodeMasked yields 0.
    if (bits == 32) setMasks(0xFF0000, 0x00FF00, 0x0000FF);
}

PixelFormat::PixelFormat(std::uint8_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                         const String& formatName)
    : name(formatName), bitsPerPixel(bits) {
    setMasks(red, green, blue);
}

void PixelFormat::setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    // Masks are kept all or none, so shapeOf never sees a zero mask.
    if (red == 0 || green == 0 || blue == 0) {
        redMask = greenMask = blueMask = 0;
        redShift = greenShift = blueShift = 0;
        redLoss = greenLoss = blueLoss = 0;
        return;
    }
    redMask = red;
    greenMask = green;
    blueMask = blue;
    const MaskShape r = shapeOf(red);
    const MaskShape g = shapeOf(green);
    const MaskShape b = shapeOf(blue);
    redShift = r.shift;
    redLoss = r.loss;
    greenShift = g.shift;
    greenLoss = g.loss;
    blueShift = b.shift;
    blueLoss = b.loss;
}

std::uint32_t PixelFormat::encodeMasked(Color c) const {
    return encodeChannel(c.g, greenLoss, greenShift, greenMask) | encodeChannel(c.r, redLoss, redShift, redMask) |
           encodeChannel(c.b, blueLoss, blueShift, blueMask);
}

Color PixelFormat::decodeMasked(std::uint32_t pixel) const {
    return Color(decodeChannel(pixel, blueMask, blueShift, blueLoss),
                 decodeChannel(pixel, greenMask, greenShift, greenLoss),
                 decodeChannel(pixel, redMask, redShift, redLoss), 255);
}

std::uint32_t PixelFormat::colorToPixel(Color c) const {
    switch (bitsPerPixel) {
        case 16:
            return encodeMasked(c);
        case 24:
            return c.word() & 0x00FFFFFFu;
        default:
            return c.word();
    }
}

std::uint32_t PixelFormat::imageWord(Color c) const {
    // Testing red alone is enough, since setMasks stores either three masks or none.
    if (bitsPerPixel == 32 && redMask != 0 && !isStandard32()) return encodeMasked(c);
    return colorToPixel(c);
}

Color PixelFormat::pixelToColor(std::uint32_t pixel) const {
    switch (bitsPerPixel) {
        case 16:
            return decodeMasked(pixel);
        case 24:
            // A 24-bit pixel carries no alpha, so it is made opaque.
            return Color::fromWord(pixel | 0xFF000000u);
        default:
            return Color::fromWord(pixel);
    }
}

// Shifts and losses are not written, as read derives them again from the masks.
void PixelFormat::write(BOStream& out) const {
    out.writeString(name);
    out.writeByte(bitsPerPixel);
    out.writeUInt(redMask);
    out.writeUInt(greenMask);
    out.writeUInt(blueMask);
}

void PixelFormat::read(BIStream& in) {
    String readName;
    std::uint8_t bits = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    // The order must match write; locals hold the values until the whole read has succeeded.
    in.readString(readName).readByte(bits).readUInt(red).readUInt(green).readUInt(blue);
    if (in.failed()) return;  // a half-read format is not applied
    name = readName;
    bitsPerPixel = bits;
    setMasks(red, green, blue);
}
