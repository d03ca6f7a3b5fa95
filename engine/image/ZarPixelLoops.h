#pragma once
// The pixel loops that draw ImageZAR runs into 32-bit, 16-bit 565 and 16-bit
// 555 images, plain or shaded by the ZarDrawState corners. Each loop reads
// ZarDrawState once, picks the inner loop for its mode (plain, alpha test,
// blend; each with a checkerboard variant) and walks the runs row by row.
// ImageZAR::copyTo clips and chooses the loop; callers normally use that.

#include <cstdint>
#include <vector>

#include "engine/image/Rect.h"

class Image;
class ImageZAR;
class PixelFormat;

/// source and destinationRect are the clipped rectangles (same size, inside
/// their images); fullSource is the unclipped source rectangle the shade
/// gradient spans; runData and rowOffsets are the image's own.
using ZarPixelLoop = void (*)(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                              const Rect& destinationRect, const std::uint8_t* runData,
                              const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);

void ImageZARPixelLoop32(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                         const Rect& destinationRect, const std::uint8_t* runData,
                         const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop32Shade(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                              const Rect& destinationRect, const std::uint8_t* runData,
                              const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16_555(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                             const Rect& destinationRect, const std::uint8_t* runData,
                             const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16Shade_555(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                                  const Rect& destinationRect, const std::uint8_t* runData,
                                  const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16_565(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                             const Rect& destinationRect, const std::uint8_t* runData,
                             const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16Shade_565(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
                                  const Rect& destinationRect, const std::uint8_t* runData,
                                  const std::vector<std::int32_t>& rowOffsets, std::uint8_t shadowIndex);

/// The plain and shaded loop of one destination format.
struct ZarLoopPair {
    ZarPixelLoop plain = nullptr;
    ZarPixelLoop shaded = nullptr;
};

/// 32 bits with the standard channels, the swapped ones (blue high, red low)
/// or no masks; 16 bits 555 or 565; both null for any other format.
ZarLoopPair selectZarLoops(const PixelFormat& format);
