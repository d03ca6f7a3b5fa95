// Writes seed inputs for fuzz_spranim into the folder given: frame tables
// with compressed (version 2) and plain (version 1) image records, image
// records alone for the fuzz target's three-by-two shape, two records in a
// row, and damaged copies (cut blocks, bad counts, another version).
#include <cstdint>
#include <string>

#include "engine/object/Ref.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"
#include "fuzz/SpriteSeeds.h"

using seedwriter::writeSeed;
using spriteseeds::bytesOf;
using spriteseeds::writePlainImages;

namespace {

// Row 0 clear, a quarter of the rest translucent.
spriteseeds::SeedImages images(31337, [](std::int32_t, std::int32_t y, seedwriter::SeedBytes& bytes) -> std::uint8_t {
    return y == 0 ? 0 : (bytes.next() % 4 == 0 ? 90 : 255);
});

/// Three frames by two directions, images in most parts.
Ref<SpriteAnimation> animation(const char* name) {
    Ref<SpriteAnimation> result = makeRef<SpriteAnimation>();
    result->setName(String(name));
    for (int k = 0; k < kSpritePartCount; ++k)
        for (int i = 0; i < 5 + 2 * k; ++i)
            result->palette(k).colors().push_back(Color(images.nextByte(), images.nextByte(), images.nextByte(), 255));
    result->resize(3, 2);
    for (int f = 0; f < 3; ++f) {
        for (int d = 0; d < 2; ++d) {
            SpriteCell& cell = *result->cell(f, d);
            cell.extents = Rect(-5, -8, 5 + f, 2 + d);
            for (int k = 0; k < kSpritePartCount; ++k) {
                if ((f + d + k) % 3 == 0) continue;
                cell.parts[static_cast<std::size_t>(k)].offset = Point(k, f - d);
                cell.parts[static_cast<std::size_t>(k)].image = images.image(2 + f + k, 3 + d, result->paletteRef(k));
            }
        }
    }
    return result;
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
