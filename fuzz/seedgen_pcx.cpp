// Writes seed inputs for fuzz_pcx into the folder given: files from the
// writer (runs, escaped bytes, odd widths), a file whose lines carry an
// encoded pad byte, a wrong palette marker and truncated copies.
#include <string>

#include "engine/format/PcxFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "fuzz/SeedWriter.h"
#include "tests/support/ByteBuilder.h"

using formatfixtures::writeWith;
using seedwriter::writeSeed;
using testsupport::ByteBuilder;

namespace {

std::string written(int width, int height) {
    auto image = makeRef<Image8Pal>(Point(width, height));
    auto palette = makeRef<Palette>();
    palette->setGrayRamp();
    image->setPalette(palette);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image->row(y)[x] = static_cast<std::uint8_t>(y % 2 ? 200 : x * 67);
    }
    return writeWith([&](BOStream& out) { return writePcxImage(*image, out); }).bytes;
}

/// Three pixels per line, each line padded to four bytes.
std::string paddedLines() {
    ByteBuilder b;
    b.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(2).u16(1).u16(72).u16(72).fill(48, 0).u8(0).u8(1).u16(4).u16(1);
    b.fill(58, 0);
    b.u8(1).u8(2).u8(0xC2).u8(3).u8(0xC4).u8(9).u8(12).fill(768, 0x33);
    return b.str();
}

bool writeAll(const std::string& folder) {
    bool ok = true;
    for (int width : {1, 2, 3, 64, 129}) {
        ok = writeSeed(folder, "w" + std::to_string(width), written(width, 4)) && ok;
    }
    ok = writeSeed(folder, "padded_lines", paddedLines()) && ok;
    std::string badMarker = written(5, 2);
    badMarker[badMarker.size() - 769] = 10;
    ok = writeSeed(folder, "bad_marker", badMarker) && ok;
    const std::string large = written(100, 20);
    ok = writeSeed(folder, "no_palette", large.substr(0, large.size() - 700)) && ok;
    ok = writeSeed(folder, "truncated_rows", large.substr(0, 300)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
