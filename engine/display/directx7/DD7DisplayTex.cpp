// Texture building of the DirectDraw 7 display.

#include <algorithm>

#include "engine/display/directx7/DD7Display.h"
#include "engine/image/Image32.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kDisplayTexSource = "display/directx7/dd7_display_tex";
namespace gfx = platform::gfx;

// Pixels in these formats are indices into a palette. buildTexture writes colour channels straight
// into the pixel, so chooseFormat passes such formats over.
constexpr std::uint32_t kPaletteTextureFlags =
    gfx::kPfPaletteIndexed8 | gfx::kPfPaletteIndexed4 | gfx::kPfPaletteIndexed1 | gfx::kPfPaletteIndexed2;

// Picks the format whose red, green and blue widths are nearest to the target in sum. For target
// 8, a 5-6-5 format scores 3 + 2 + 3 = 8 and an 8-8-8 one scores 0. On a tie the earlier entry
// wins, and the result is null when nothing qualifies. The pointer leads into the given vector, so
// it holds only while that vector stays unchanged.
const TextureFormat* chooseFormat(const std::vector<TextureFormat>& formats, std::int32_t target, bool opaque) {
    const TextureFormat* best = nullptr;
    std::int32_t bestDistance = 32;
    for (const TextureFormat& f : formats) {
        if ((f.pixelFormat.flags & kPaletteTextureFlags) != 0) continue;
        // A picture that needs alpha takes no format with fewer than 4 alpha bits, so 1-5-5-5 is
        // refused here. An opaque picture may still end up in a format with alpha.
        if (!opaque && f.alphaBits <= 3) continue;
        const std::int32_t distance =
            std::abs(f.redBits - target) + std::abs(f.greenBits - target) + std::abs(f.blueBits - target);
        if (distance < bestDistance) {
            best = &f;
            bestDistance = distance;
        }
    }
    return best;
}

// Keeps the top bits of an 8-bit channel and moves them into place: 255 with 5 bits at shift 11
// becomes 31, then 0xF800. A channel the format lacks gives 0, and a shift of 32 or more,
// undefined for this type, is never carried out.
std::uint32_t packChannel(std::uint32_t value, std::int32_t bits, std::int32_t shift) {
    if (bits <= 0 || shift >= 32) return 0;
    const std::int32_t kept = std::min(bits, 8);
    return (value >> (8 - kept)) << shift;
}

}  // namespace

// Goes from pixels to a filled surface: choose format and size, create the surface, shrink or copy
// the picture, dither, premultiply, pack. The pitch counts pixels, not bytes. Each failure returns
// an empty reference, so callers must test the result.
Ref<DD7Texture> DD7Display::buildTexture(const std::uint32_t* pixels, std::int32_t pitch, std::int32_t width,
                                         std::int32_t height, std::uint32_t flags) {
    if (width <= 0 || height <= 0 || pixels == nullptr || !directDraw_) return Ref<DD7Texture>();
    // Wanted bits per colour channel: 4 when either the display setting or the caller asks for
    // less depth, else 8.
    const std::int32_t target = reduceTextureDepth_ != 0 || (flags & textureBuild::kFourBits) != 0 ? 4 : 8;
    const TextureFormat* format = chooseFormat(textureFormats_, target, (flags & textureBuild::kOpaque) != 0);
    if (format == nullptr) {
        reportWarning(kDisplayTexSource, __LINE__, "Could not find format to create surface for ImageZAR");
        return Ref<DD7Texture>();
    }
    const TextureSize size = chooseTextureSize(width, height, flags, textureDetail_, renderStates_);
    if (!size.fits) return Ref<DD7Texture>();
    gfx::SurfaceDesc desc;
    desc.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight | gfx::kSdPixelFormat | gfx::kSdMipMapCount;
    desc.width = size.width;
    desc.height = size.height;
    desc.mipMapCount = 1;
    desc.pixelFormat = format->pixelFormat;
    desc.caps = gfx::kCapsTexture | gfx::kCapsComplex | gfx::kCapsMipMap | gfx::kCapsWriteOnly;
    desc.caps2 = gfx::kCaps2TextureManage;
    std::shared_ptr<gfx::Surface> surface;
    if (gfx::failed(directDraw_->createSurface(desc, surface))) {
        reportWarning(kDisplayTexSource, __LINE__, "Failed in createSurfaceDdsd");
        return Ref<DD7Texture>();
    }

    std::int32_t imageWidth = width, imageHeight = height;
    std::vector<std::uint32_t> work;
    // Each level halves both sides, so a width of 300 at level 2 becomes 75. The steps below index
    // the work buffer by the shifted width, so it must match the row length of the shrunk picture.
    if (size.level > 0) {
        work = downscaleByLevel(pixels, pitch, width, height, size.level);
        imageWidth = width >> size.level;
        imageHeight = height >> size.level;
    } else {
        // The rows are copied even at full size: this closes up any gap the pitch leaves, and lets
        // dithering and premultiplying change the pixels without touching the caller's.
        work.resize(static_cast<std::size_t>(width) * height);
        for (std::int32_t y = 0; y < height; ++y) {
            std::copy_n(pixels + static_cast<std::size_t>(y) * pitch, width, work.begin() + std::size_t(y) * width);
        }
    }
    // Dithering helps only where packing drops bits, so a format with 8 or more bits in all three
    // colours skips it.
    if ((flags & textureBuild::kNoDither) == 0 &&
        (format->redBits < 8 || format->greenBits < 8 || format->blueBits < 8)) {
        ditherToPrecision(work, imageWidth, imageHeight, format->redBits, format->greenBits, format->blueBits);
    }
    if ((flags & textureBuild::kNoPremultiply) == 0 && !renderStates_.isAllowed(kModeGtexAddAlpha)) {
        premultiplyIfTranslucent(work);
    }

    gfx::LockedArea area;
    if (gfx::failed(surface->lock(nullptr, gfx::kLockWait | gfx::kLockWriteOnly, area))) {
        reportWarning(kDisplayTexSource, __LINE__, "Could not lock surface for write");
        return Ref<DD7Texture>();
    }
    const std::int32_t bytes = format->bytesPerPixel;
    // Runs over the whole surface, which may be larger than the picture. The margin is set to zero
    // so that it doesn't keep whatever the memory held before.
    for (std::int32_t y = 0; y < area.height; ++y) {
        std::uint8_t* row = area.bits + static_cast<std::size_t>(y) * area.pitch;
        std::fill(row, row + static_cast<std::size_t>(area.width) * bytes, std::uint8_t{0});
        if (y >= imageHeight) continue;
        for (std::int32_t x = 0; x < std::min(imageWidth, area.width); ++x) {
            const std::uint32_t p = work[static_cast<std::size_t>(y) * imageWidth + x];
            const std::uint32_t value = packChannel((p >> 16) & 0xFF, format->redBits, format->redShift) |
                                        packChannel((p >> 8) & 0xFF, format->greenBits, format->greenShift) |
                                        packChannel(p & 0xFF, format->blueBits, format->blueShift) |
                                        packChannel(p >> 24, format->alphaBits, format->alphaShift);
            // Written byte by byte, lowest first, so one loop serves every pixel size: 0xF800 in a
            // two-byte format is stored as 00, F8.
            for (std::int32_t i = 0; i < bytes; ++i) row[x * bytes + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    if (gfx::failed(surface->unlock())) {
        reportWarning(kDisplayTexSource, __LINE__, "Could not unlock surface after write");
        return Ref<DD7Texture>();
    }
    Ref<DD7Texture> texture = makeRef<DD7Texture>();
    texture->surface = surface;
    // The size kept is that of the picture as passed in, not the shrunk one; the level tells how
    // the two relate.
    texture->imageWidth = width;
    texture->imageHeight = height;
    texture->surfaceWidth = size.width;
    texture->surfaceHeight = size.height;
    texture->level = size.level;
    ++textureCount_;
    return texture;
}

// Reads the image into a plain buffer, derives the build flags from its depth and keeps the image
// as the source that reloadTexture rebuilds from.
Ref<DD7Texture> DD7Display::textureFromImage(Image* image) {
    if (image == nullptr) return Ref<DD7Texture>();
    const std::int32_t width = image->width(), height = image->height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0));
    {
        // The block limits the lock to the copying; the build below works on the copy alone.
        ImageLock lock(*image);
        if (!lock) return Ref<DD7Texture>();
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                pixels[static_cast<std::size_t>(y) * width + x] = image->getPixel(Point(x, y)).word();
            }
        }
    }
    const std::int32_t depth = image->format().bitsPerPixel;
    std::uint32_t flags = textureBuild::kFullSize;
    // Depth 16 sets both flags, 24 only the opaque one, and 0, 8 and 32 neither, so those three
    // get a format with alpha.
    if (depth < 24 && depth != 0 && depth != 8) flags |= textureBuild::kFourBits;
    if (depth != 0 && depth != 8 && depth != 32) flags |= textureBuild::kOpaque;
    Ref<DD7Texture> texture = buildTexture(pixels.data(), width, width, height, flags);
    if (texture) texture->sourceImage = Ref<Image>::share(image);
    return texture;
}

// Gives back the same texture while its surface is intact, otherwise a new object, so the caller
// must go on with the returned reference. Without a source image a lost texture can't be rebuilt
// and the result is empty.
Ref<DD7Texture> DD7Display::reloadTexture(DD7Texture* texture) {
    if (texture == nullptr) return Ref<DD7Texture>();
    if (texture->surface && !texture->surface->isLost()) return Ref<DD7Texture>::share(texture);
    if (!texture->sourceImage) return Ref<DD7Texture>();
    Ref<DD7Texture> rebuilt = textureFromImage(texture->sourceImage.get());
    if (rebuilt) rebuilt->keyValue = texture->keyValue;
    return rebuilt;
}

// Cuts a strip of glyphs standing side by side into cells and packs them in lines on a roughly
// square sheet. Row 0 of the strip holds only markers, hence the minimum height of 2. The
// rectangles are in texels of the sheet and in strip order.
Ref<DD7Texture> DD7Display::buildFontTexture(Image* strip, std::vector<GlyphRect>& glyphs) {
    if (strip == nullptr || strip->width() <= 0 || strip->height() <= 1) return Ref<DD7Texture>();
    const std::int32_t width = strip->width(), h = strip->height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * h);
    {
        ImageLock lock(*strip);
        if (!lock) return Ref<DD7Texture>();
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = strip->getPixel(Point(x, y)).word();
        }
    }
    std::vector<std::int32_t> bounds{0};
    for (std::int32_t x = 1; x < width; ++x) {
        // A magenta pixel in row 0, whatever its alpha, marks the last column of a glyph. Markers
        // at 9 and 19 in a strip 20 wide give the bounds 0, 10, 20.
        if ((pixels[static_cast<std::size_t>(x)] & 0x00FFFFFFu) == 0x00FF00FFu) bounds.push_back(x + 1);
    }
    // The last glyph needs no marker. Either way there are at least two bounds, so the count is
    // never 0 in the divisions below.
    if (bounds.back() != width) bounds.push_back(width);
    const auto count = static_cast<std::int32_t>(bounds.size()) - 1;
    std::int32_t widest = 0;
    for (std::int32_t k = 0; k < count; ++k) widest = std::max(widest, bounds[k + 1] - bounds[k]);

    // Adds one average glyph width at a time until the sheet is about as wide as high. With 96
    // glyphs, a strip 960 wide and h 16, the step is 12 and the loop stops at 12 per row, 144
    // wide.
    const std::int32_t step = width / count + 2;
    std::int32_t textureWidth = step, perRow = 1;
    while (textureWidth < h * count / perRow) {
        textureWidth += step;
        ++perRow;
    }
    // A glyph wider than the row would be written past the row's end.
    textureWidth = std::max(textureWidth, widest + 2);
    // Glyphs of uneven width fill lines less well than the average suggests, so about half as many
    // lines are added: 8 lines become 8 + 4 + 1 = 13.
    std::int32_t textureHeight = h * (count / perRow + (count / perRow + 1) / 2 + 1);
    textureWidth += 2;
    textureHeight += 2;
    std::vector<std::uint32_t> packed(static_cast<std::size_t>(textureWidth) * textureHeight, 0);

    glyphs.clear();
    std::int32_t x = 1, y = 1;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t glyphWidth = bounds[k + 1] - bounds[k];
        if (x + glyphWidth + 1 >= textureWidth) {
            x = 1;
            y += h;
            // Out of room: the remaining glyphs get no rectangle, and the sheet is built from
            // those already placed.
            if (y >= textureHeight - h - 1) {
                reportWarning(kDisplayTexSource, __LINE__, "Could not build font texture");
                break;
            }
        }
        // Starts at row 1 to leave the markers out. A glyph thus takes h - 1 rows, and as lines
        // are h apart, one blank row separates them.
        for (std::int32_t row = 1; row < h; ++row) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + bounds[k], glyphWidth,
                        packed.begin() + static_cast<std::ptrdiff_t>(y + row - 1) * textureWidth + x);
        }
        glyphs.push_back(GlyphRect{float(x), float(y), float(x + glyphWidth), float(y + h - 1)});
        x += glyphWidth + 1;
    }
    const std::int32_t usedHeight = std::min(y + h, textureHeight);
    Ref<DD7Texture> texture =
        buildTexture(packed.data(), textureWidth, textureWidth, usedHeight,
                     textureBuild::kFullSize | textureBuild::kNoDither | textureBuild::kNoPremultiply);
    if (!texture) return texture;
    // The source must be the packed sheet, not the strip, or a rebuilt texture would no longer
    // match the glyph rectangles.
    Ref<Image32> source = makeRef<Image32>(Point(textureWidth, usedHeight));
    {
        ImageLock lock(*source);
        for (std::int32_t py = 0; py < usedHeight; ++py) {
            for (std::int32_t px = 0; px < textureWidth; ++px)
                source->setPixel(Point(px, py),
                                 Color::fromWord(packed[static_cast<std::size_t>(py) * textureWidth + px]));
        }
    }
    texture->sourceImage = Ref<Image>(source);
    return texture;
}
