#pragma once
// The layout of one pixel: depth and, for 16-bit and masked 32-bit pixels, the
// channel masks with the shifts and losses derived from them.

#include <cstddef>
#include <cstdint>

#include "engine/image/Color.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;

class PixelFormat {
public:
    PixelFormat() = default;
    /// From a depth alone: 32 bits get the standard masks, other depths none.
    explicit PixelFormat(int bitsPerPixel);
    PixelFormat(std::uint8_t bitsPerPixel, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                const String& name = String());
    virtual ~PixelFormat() = default;
    PixelFormat(const PixelFormat&) = default;
    PixelFormat& operator=(const PixelFormat&) = default;

    /// Formats the image classes build for themselves (all unnamed).
    static PixelFormat standard32() { return PixelFormat(32, 0xFF0000, 0x00FF00, 0x0000FF); }
    static PixelFormat rgb565() { return PixelFormat(16, 0xF800, 0x07E0, 0x001F); }
    static PixelFormat rgb555() { return PixelFormat(16, 0x7C00, 0x03E0, 0x001F); }
    static PixelFormat rgb24() { return PixelFormat(24, 0, 0, 0); }
    static PixelFormat gray8() { return PixelFormat(8, 0, 0, 0); }

    /// The estimate the images' memory sizes add for their format.
    virtual std::size_t memorySize() const { return 152; }

    /// Stores the masks and derives shifts and losses; any zero mask clears all.
    void setMasks(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

    /// The pixel word the colour becomes in this format (by depth).
    std::uint32_t colorToPixel(Color c) const;
    /// The colour a pixel word of this format holds (by depth).
    Color pixelToColor(std::uint32_t pixel) const;
    /// The mask rule of 16-bit pixels at any depth: channels through masks,
    /// shifts and losses, alpha dropped.
    std::uint32_t encodeMasked(Color c) const;
    /// The inverse of encodeMasked, alpha 255.
    Color decodeMasked(std::uint32_t pixel) const;

    /// The word an image of this format stores for the colour: colorToPixel,
    /// except that a 32-bit format with masks of its own places the channels
    /// by those masks, as the masked 32-bit image does. Pictures, polygons
    /// and pixels all write this word, so they agree on every layout.
    std::uint32_t imageWord(Color c) const;

    /// True for 32 bits with the masks 0xFF0000, 0x00FF00, 0x0000FF.
    bool isStandard32() const {
        return bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0x00FF00 && blueMask == 0x0000FF;
    }
    std::size_t bytesPerPixel() const { return bitsPerPixel / 8u; }

    /// Name as a String, depth as one byte, then the three masks as u32.
    void write(BOStream& out) const;
    /// Reads the form write() produces and derives the shifts and losses; a
    /// stream that fails part-way leaves the format as it was.
    void read(BIStream& in);

    String name;
    std::uint8_t bitsPerPixel = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint8_t redShift = 0;
    std::uint8_t greenShift = 0;
    std::uint8_t blueShift = 0;
    std::uint8_t redLoss = 0;
    std::uint8_t greenLoss = 0;
    std::uint8_t blueLoss = 0;
};
