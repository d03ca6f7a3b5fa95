#pragma once
// What the sprite and animation seed generators share: random part images,
// plain (version 1) image records, and the bytes a writer puts out.

#include <cstdint>
#include <string>

#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"

namespace spriteseeds {

/// Makes part images from one byte sequence; each generator picks its own
/// start and which pixels are clear or translucent.
class SeedImages {
public:
    /// The alpha of pixel (x, y); may draw from the bytes.
    using AlphaRule = std::uint8_t (*)(std::int32_t x, std::int32_t y, seedwriter::SeedBytes& bytes);

    SeedImages(std::uint32_t seed, AlphaRule alpha) : bytes_(seed), alpha_(alpha) {}

    std::uint8_t nextByte() { return bytes_.next(); }

    /// Random colours of the palette under the generator's alpha.
    Ref<ImageZAR> image(std::int32_t width, std::int32_t height, const Ref<Palette>& palette) {
        Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(width, height));
        colour->setPalette(palette);
        Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(width, height));
        ImageLock colourLock(*colour);
        ImageLock alphaLock(*alpha);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                colour->row(y)[x] = static_cast<std::uint8_t>(bytes_.next() % palette->size());
                alpha->row(y)[x] = alpha_(x, y, bytes_);
            }
        }
        Ref<ImageZAR> zar = makeRef<ImageZAR>(*colour, *alpha, false);
        zar->setPalette(palette);
        return zar;
    }

private:
    seedwriter::SeedBytes bytes_;
    AlphaRule alpha_;
};

using fuzzinput::bytesOf;

/// The animation's image record in its version 1 (plain) form: each image
/// written without its palette.
inline void writePlainImages(BOStream& out, SpriteAnimation& a) {
    StreamHeader(String("<spranim_img>"), 1).write(out);
    for (int k = 0; k < kSpritePartCount; ++k) a.palette(k).write(out);
    for (SpriteFrame& frame : a.frames()) {
        for (SpriteCell& cell : frame) {
            for (SpritePart& part : cell.parts) {
                out.writeByte(part.image ? 1 : 0);
                if (!part.image) continue;
                out.writeInt(part.offset.x).writeInt(part.offset.y);
                Ref<Palette> kept = Ref<Palette>::share(part.image->palette());
                part.image->setPalette(nullptr);
                part.image->write(out);
                part.image->setPalette(kept);
            }
        }
    }
}

}  // namespace spriteseeds
