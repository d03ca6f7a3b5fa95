// Writes seed inputs for fuzz_tga into the folder given: files from the
// writer (24 and 32 bits), hand-made run-length files with packets crossing
// rows, each orientation of the descriptor, and truncated copies.
#include <string>

#include "engine/format/TargaFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image32.h"
#include "fuzz/SeedWriter.h"
#include "tests/support/ByteBuilder.h"

using formatfixtures::writeWith;
using seedwriter::writeSeed;
using testsupport::ByteBuilder;

namespace {

std::string written(int width, int height, bool withAlpha) {
    auto image = makeRef<Image32>(Point(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->setPixel(Point(x, y), Color(static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 7),
                                               static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(x * y)));
        }
    }
    return writeWith([&](BOStream& out) { return writeTgaImage(*image, out, withAlpha); }).bytes;
}

/// A 3 x 3 run-length file: a run of four, raw packets, a run to the end.
std::string runLength(std::uint8_t bits, std::uint8_t descriptor) {
    const int bytes = bits / 8;
    ByteBuilder b;
    b.u8(2).u8(0).u8(10).fill(9, 0).u16(3).u16(3).u8(bits).u8(descriptor).raw("id");
    b.u8(0x83).fill(static_cast<std::size_t>(bytes), 0x11);
    b.u8(0x01).fill(static_cast<std::size_t>(bytes) * 2, 0x22);
    b.u8(0x82).fill(static_cast<std::size_t>(bytes), 0x33);
    return b.str();
}

bool writeAll(const std::string& folder) {
    bool ok = true;
    ok = writeSeed(folder, "rgb", written(5, 4, false)) && ok;
    ok = writeSeed(folder, "rgba", written(4, 5, true)) && ok;
    for (std::uint8_t descriptor : {0x00, 0x10, 0x20, 0x30}) {
        ok = writeSeed(folder, "rle24_" + std::to_string(descriptor), runLength(24, descriptor)) && ok;
    }
    ok = writeSeed(folder, "rle32", runLength(32, 0x28)) && ok;
    const std::string large = written(30, 20, true);
    ok = writeSeed(folder, "truncated", large.substr(0, large.size() / 2)) && ok;
    const std::string rle = runLength(24, 0);
    ok = writeSeed(folder, "rle_truncated", rle.substr(0, rle.size() - 2)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
