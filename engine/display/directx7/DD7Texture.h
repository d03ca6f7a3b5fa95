#pragma once
// Textures of the DirectDraw 7 display and the steps of building them:
// choosing the surface size and detail level, downscaling weighted by
// alpha, error-diffusion dithering to the format's precision and
// premultiplying alpha where the device cannot blend with it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/Image.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "platform/gfx/Gfx.h"

class RenderStates;

/// A Direct3D texture format as the device offers it, with its channel
/// bit counts and lowest-bit positions (32 for an empty mask).
struct TextureFormat {
    platform::gfx::PixelFormat pixelFormat;
    std::int32_t bytesPerPixel = 0;
    std::int32_t redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    std::int32_t redShift = 32, greenShift = 32, blueShift = 32, alphaShift = 32;

    static TextureFormat from(const platform::gfx::PixelFormat& format);
};

/// Bits given to texture building.
namespace textureBuild {
inline constexpr std::uint32_t kFullSize = 1;
inline constexpr std::uint32_t kNoDither = 2;
inline constexpr std::uint32_t kNoPremultiply = 4;
inline constexpr std::uint32_t kOpaque = 8;
inline constexpr std::uint32_t kFourBits = 16;
}  // namespace textureBuild

/// A texture: its surface, the image's and the surface's sizes, the detail
/// level, and the source image it can be rebuilt from after a device loss.
class DD7Texture : public Object {
public:
    String className() const override { return String("DD7Texture"); }
    std::size_t memorySize() const override { return 4; }

    std::shared_ptr<platform::gfx::Surface> surface;
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::int32_t surfaceWidth = 0, surfaceHeight = 0;
    /// The power of two the image was reduced by to fit the device.
    std::int32_t level = 0;
    Ref<Image> sourceImage;
    std::uint32_t keyValue = 0;

    /// Drawing offset of a tile frame.
    std::int32_t offsetX = 0, offsetY = 0;
    /// Tile textures: the tile id, this frame and the tile's frame count.
    std::int32_t key = 0, frameIndex = 0, frameCount = 0;
    /// A caller's group (named textures).
    std::int32_t group = 0;

    /// The size in texels.
    std::int32_t width() const { return imageWidth >> level; }
    std::int32_t height() const { return imageHeight >> level; }
    /// The size drawn on the screen.
    std::int32_t scaledWidth() const { return width() << level; }
    std::int32_t scaledHeight() const { return height() << level; }
    /// The used fraction of the surface.
    float usedU() const { return surfaceWidth > 0 ? float(width()) / float(surfaceWidth) : 0.0f; }
    float usedV() const { return surfaceHeight > 0 ? float(height()) / float(surfaceHeight) : 0.0f; }
    float invSurfaceWidth() const { return surfaceWidth > 0 ? 1.0f / float(surfaceWidth) : 0.0f; }
    float invSurfaceHeight() const { return surfaceHeight > 0 ? 1.0f / float(surfaceHeight) : 0.0f; }
    /// A screen distance times this is a texture coordinate.
    float texelScaleU() const { return invSurfaceWidth() / float(1 << level); }
    float texelScaleV() const { return invSurfaceHeight() / float(1 << level); }
    /// Half a texel in screen pixels (0 at full size): places quad edges.
    float halfTexel() const { return level > 0 ? float(1 << level) / 2.0f : 0.0f; }
};

/// A glyph of a font texture in texture pixels (x1, y1 exclusive).
struct GlyphRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// The surface size and level for an image.
struct TextureSize {
    bool fits = true;
    std::int32_t width = 0, height = 0, level = 0;
};
TextureSize chooseTextureSize(std::int32_t width, std::int32_t height, std::uint32_t flags, std::int32_t textureDetail,
                              const RenderStates& states);

/// Each output pixel averages a 2^level square weighted by alpha.
std::vector<std::uint32_t> downscaleByLevel(const std::uint32_t* pixels, std::int32_t pitch, std::int32_t width,
                                            std::int32_t height, std::int32_t level);
/// Serpentine Floyd-Steinberg on red, green and blue toward the bit counts.
void ditherToPrecision(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                       std::int32_t redBits, std::int32_t greenBits, std::int32_t blueBits);
/// The error a stored channel value passes on at the given precision.
std::int32_t ditherErrorOf(std::int32_t stored, std::int32_t bits);
/// The limit the dithering applies to the error reaching a pixel.
std::int32_t limitDitherError(std::int32_t error);
/// Premultiplies when at least 11 % of the pixels have alpha below 0xdd;
/// answers whether it did.
bool premultiplyIfTranslucent(std::vector<std::uint32_t>& pixels);
