// Writes seed inputs for fuzz_jpeg into the folder given: colour, greyscale
// and progressive files made with libjpeg, one from the engine's writer, and
// truncated copies.
#include <cstdio>
#include <string>

#include "engine/format/JpegFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"

using formatfixtures::encodeJpeg;
using formatfixtures::gradientRgb;
using formatfixtures::noiseRgb;
using formatfixtures::saveSeed;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    const std::string colour = encodeJpeg(noiseRgb(33, 17), 33, 17, 3, 85);
    ok = saveSeed(folder, "colour", colour) && ok;
    ok = saveSeed(folder, "gradient", encodeJpeg(gradientRgb(16, 16), 16, 16, 3, 50)) && ok;
    ok = saveSeed(folder, "grey", encodeJpeg(std::vector<std::uint8_t>(64, 90), 8, 8, 1)) && ok;
    ok = saveSeed(folder, "progressive", encodeJpeg(noiseRgb(24, 24), 24, 24, 3, 80, true)) && ok;
    auto image = makeRef<Image24>(Point(12, 9));
    const auto written =
        formatfixtures::writeWith([&](BOStream& out) { return writeJpegImage(*image, out, 80, nullptr); });
    ok = saveSeed(folder, "engine_writer", written.bytes) && ok;
    ok = saveSeed(folder, "truncated", colour.substr(0, colour.size() * 3 / 4)) && ok;
    ok = saveSeed(folder, "header_only", colour.substr(0, 100)) && ok;
    return ok ? 0 : 1;
}
