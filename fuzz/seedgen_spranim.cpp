// Writes seed inputs for fuzz_spranim into the folder given: frame tables
// with compressed (version 2) and plain (version 1) image records, image
// records alone for the fuzz target's three-by-two shape, two records in a
// row, and damaged copies (cut blocks, bad counts, another version).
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
#include "fuzz/SeedWriter.h"

using seedwriter::writeSeed;

namespace {

std::uint32_t state = 31337;
std::uint8_t nextByte() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
}

Ref<ImageZAR> image(std::int32_t width, std::int32_t height, const Ref<Palette>& palette) {
    Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(width, height));
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(width, height));
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            colour->row(y)[x] = static_cast<std::uint8_t>(nextByte() % palette->size());
            alpha->row(y)[x] = y == 0 ? 0 : (nextByte() % 4 == 0 ? 90 : 255);
        }
    }
    Ref<ImageZAR> zar = makeRef<ImageZAR>(*colour, *alpha, false);
    zar->setPalette(palette);
    return zar;
}

/// Three frames by two directions, images in most parts.
Ref<SpriteAnimation> animation(const char* name) {
    Ref<SpriteAnimation> result = makeRef<SpriteAnimation>();
    result->setName(String(name));
    for (int k = 0; k < kSpritePartCount; ++k)
        for (int i = 0; i < 5 + 2 * k; ++i)
            result->palette(k).colors().push_back(Color(nextByte(), nextByte(), nextByte(), 255));
    result->resize(3, 2);
    for (int f = 0; f < 3; ++f) {
        for (int d = 0; d < 2; ++d) {
            SpriteCell& cell = *result->cell(f, d);
            cell.extents = Rect(-5, -8, 5 + f, 2 + d);
            for (int k = 0; k < kSpritePartCount; ++k) {
                if ((f + d + k) % 3 == 0) continue;
                cell.parts[static_cast<std::size_t>(k)].offset = Point(k, f - d);
                cell.parts[static_cast<std::size_t>(k)].image = image(2 + f + k, 3 + d, result->paletteRef(k));
            }
        }
    }
    return result;
}

template <typename Writer>
std::string bytesOf(Writer&& writer) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    writer(out);
    return std::string(file->text().c_str(), file->text().length());
}

void writePlainImages(BOStream& out, SpriteAnimation& a) {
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

bool writeAll(const std::string& folder) {
    Ref<SpriteAnimation> a = animation("walk");
    Ref<SpriteAnimation> b = animation("run");

    const std::string packed = bytesOf([&](BOStream& out) {
        a->write(out);
        a->writeImages(out);
    });
    const std::string plain = bytesOf([&](BOStream& out) {
        a->write(out);
        writePlainImages(out, *a);
    });
    const std::string imagesOnly = bytesOf([&](BOStream& out) { a->writeImages(out); });
    const std::string twoRecords = bytesOf([&](BOStream& out) {
        a->writeImages(out);
        b->writeImages(out);
    });
    Ref<SpriteAnimation> empty = makeRef<SpriteAnimation>();
    const std::string frameless = bytesOf([&](BOStream& out) {
        empty->write(out);
        empty->writeImages(out);
    });

    bool ok = writeSeed(folder, "packed", packed);
    ok = writeSeed(folder, "plain", plain) && ok;
    ok = writeSeed(folder, "images_only", imagesOnly) && ok;
    ok = writeSeed(folder, "plain_images_only", bytesOf([&](BOStream& out) { writePlainImages(out, *a); })) && ok;
    ok = writeSeed(folder, "two_records", twoRecords) && ok;
    ok = writeSeed(folder, "frameless", frameless) && ok;
    ok = writeSeed(folder, "cut_block", packed.substr(0, packed.size() - 30)) && ok;
    ok = writeSeed(folder, "cut_plain", plain.substr(0, plain.size() - 30)) && ok;

    std::string version = imagesOnly;
    version[14] = '3';
    ok = writeSeed(folder, "version3", version) && ok;
    // Tag (10), version (2), image offset (4), name (4 + 4): the frame count, then the direction count.
    std::string counts = packed;
    counts[24] = '\x7F';
    counts[28] = '\x7F';
    ok = writeSeed(folder, "frame_counts", counts) && ok;
    std::string length = imagesOnly;
    length[16 + 3] = '\x40';
    ok = writeSeed(folder, "block_length", length) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
