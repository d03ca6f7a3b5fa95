// Writes seed inputs for fuzz_image into the folder given: one small picture
// in each format the manager knows (8- and 24-bit BMP, PCX, 24- and 32-bit
// TGA, PNG with and without alpha, JPEG, ZAR), a header no device takes, and
// truncated copies that still pass the header sniff.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/format/BmpFormat.h"
#include "engine/format/PcxFormat.h"
#include "engine/format/TargaFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "fuzz/SeedWriter.h"

using formatfixtures::writeWith;
using seedwriter::Seed;

namespace {

/// Colours and alpha varied, some pixels near black and translucent (shadows).
Ref<Image32> picture(int width, int height) {
    auto image = makeRef<Image32>(Point(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint8_t>(x * 29 + y * 53);
            const std::uint8_t alpha = x % 4 == 0 ? 0 : (x % 4 == 1 ? 120 : 255);
            image->setPixel(Point(x, y), Color(static_cast<std::uint8_t>(v / 3), static_cast<std::uint8_t>(v ^ 0x5A),
                                               static_cast<std::uint8_t>(y % 3 == 0 ? 4 : v), alpha));
        }
    }
    return image;
}

Ref<Image8Pal> paletted(int width, int height) {
    auto image = makeRef<Image8Pal>(Point(width, height));
    auto palette = makeRef<Palette>();
    palette->setGrayRamp();
    image->setPalette(palette);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->row(y)[x] = static_cast<std::uint8_t>(x * 41 + y);
    return image;
}

std::string zar(Image& source) {
    auto image = makeRef<ImageZAR>(source, true);
    return writeWith([&](BOStream& out) {
               image->write(out);
               return 0;
           })
        .bytes;
}

bool writeAll(const std::string& folder) {
    Ref<Image32> colour = picture(11, 6);
    Ref<Image8Pal> indexed = paletted(7, 5);
    std::vector<Seed> seeds{
        {"bmp24", writeWith([&](BOStream& out) { return writeBmpImage(*colour, out); }).bytes},
        {"bmp8", writeWith([&](BOStream& out) { return writeBmpImage(*indexed, out); }).bytes},
        {"pcx", writeWith([&](BOStream& out) { return writePcxImage(*indexed, out); }).bytes},
        {"tga24", writeWith([&](BOStream& out) { return writeTgaImage(*colour, out, false); }).bytes},
        {"tga32", writeWith([&](BOStream& out) { return writeTgaImage(*colour, out, true); }).bytes},
        {"png_rgba", formatfixtures::encodePng(formatfixtures::patternPng(9, 7, 6, 8, false))},
        {"png_grey_alpha", formatfixtures::encodePng(formatfixtures::patternPng(5, 4, 4, 8, true))},
        {"png_palette", formatfixtures::encodePng(formatfixtures::patternPng(6, 6, 3, 4, false))},
        {"png_rgb16", formatfixtures::encodePng(formatfixtures::patternPng(4, 3, 2, 16, false))},
        {"jpeg", formatfixtures::encodeJpeg(formatfixtures::gradientRgb(16, 9), 16, 9, 3, 80)},
        {"zar", zar(*colour)},
        {"zar_from_indices", zar(*indexed)},
        {"unknown_header", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13)},
        {"one_byte", std::string("B")},
    };
    // Names of the cut copies; a deque keeps each where it was put.
    std::deque<std::string> names;
    const std::size_t whole = seeds.size();
    for (std::size_t i = 0; i < whole; ++i) {
        if (seeds[i].bytes.size() < 40) continue;
        names.push_back(std::string(seeds[i].name) + "_cut");
        std::string cut = seeds[i].bytes.substr(0, seeds[i].bytes.size() * 2 / 3);
        seeds.push_back({names.back().c_str(), std::move(cut)});
    }
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
