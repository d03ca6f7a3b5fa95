// Writes seed inputs for fuzz_jpeg into the folder given: colour, greyscale
// and progressive files made with libjpeg, one from the engine's writer, and
// truncated copies.
#include <string>

#include "engine/format/JpegFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "fuzz/SeedWriter.h"

using formatfixtures::encodeJpeg;
using formatfixtures::gradientRgb;
using formatfixtures::noiseRgb;
using seedwriter::writeSeed;

namespace {

// Encodes small generated pictures to JPEG bytes in memory and hands each to writeSeed under its
// own name. The first colour file is kept in a variable because both shortened copies are cut from
// it. Each writeSeed call stands to the left of &&, so one failed write does not stop the later
// ones, yet the result stays false.
bool writeAll(const std::string& folder) {
    bool ok = true;
    const std::string colour = encodeJpeg(noiseRgb(33, 17), 33, 17, 3, 85);
    ok = writeSeed(folder, "colour", colour) && ok;
    ok = writeSeed(folder, "gradient", encodeJpeg(gradientRgb(16, 16), 16, 16, 3, 50)) && ok;
    ok = writeSeed(folder, "grey", encodeJpeg(std::vector<std::uint8_t>(64, 90), 8, 8, 1)) && ok;
    ok = writeSeed(folder, "progressive", encodeJpeg(noiseRgb(24, 24), 24, 24, 3, 80, true)) && ok;
    auto image = makeRef<Image24>(Point(12, 9));
    const auto written =
        formatfixtures::writeWith([&](BOStream& out) { return writeJpegImage(*image, out, 80, nullptr); });
    ok = writeSeed(folder, "engine_writer", written.bytes) && ok;
    // Multiplying comes first because 3 / 4 alone is 0 in integer arithmetic.
    ok = writeSeed(folder, "truncated", colour.substr(0, colour.size() * 3 / 4)) && ok;
    ok = writeSeed(folder, "header_only", colour.substr(0, 100)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
