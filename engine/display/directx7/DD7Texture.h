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

    std::shared_ptr<platform::gfx::Surface> surface;
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::int32_t surfaceWidth = 0, surfaceHeight = 0;
    std::int32_t level = 0;
    Ref<Image> sourceImage;
    std::uint32_t keyValue = 0;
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
