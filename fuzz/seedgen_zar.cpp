// Writes seed inputs for fuzz_zar into the folder given: encoded images of
// every run kind, old versions, records without palette, zero-length runs,
// and damaged copies (runs past the edge, cut data, bad indices).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"

using seedwriter::writeSeed;

namespace {

// One generator serves both encoded() and record(). Each draw moves it on, so the bytes a seed
// receives depend on what was built before it; a seed added early in writeAll() changes the random
// content of the later ones.
seedwriter::SeedBytes seedBytes(4242);

/// A sprite-like image: transparent border, opaque body, translucent and
/// near-black translucent (shadow) edges.
Ref<ImageZAR> encoded(std::int32_t width, std::int32_t height) {
    // The first 20 of the 200 entries are near black (red 0 to 8, green 3, blue 2), and the pixel
    // loop draws on that range for its dark ring.
    Ref<Palette> palette = makeRef<Palette>();
    for (int i = 0; i < 200; ++i)
        palette->colors().push_back(i < 20 ? Color(static_cast<std::uint8_t>(i % 9), 3, 2, 255)
                                           : Color(seedBytes.next(), seedBytes.next(), seedBytes.next(), 255));
    Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(width, height));
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(width, height));
    // Both locks are declared after the images and last until the function returns, so they cover
    // the pixel writes and the encoding in the return statement.
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Distance to the nearest border, 0 on the border itself. At 48 by 30, pixel (24, 15)
            // gets min(23, 14) = 14. At 150 by 4 it never exceeds 1, so that image has no opaque
            // pixel: its middle rows are 148 translucent dark pixels between transparent ends.
            const std::int32_t edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            colour->row(y)[x] = static_cast<std::uint8_t>(edge == 1 ? seedBytes.next() % 20 : seedBytes.next() % 200);
            alpha->row(y)[x] = edge == 0 ? 0 : edge <= 2 ? static_cast<std::uint8_t>(60 + seedBytes.next() % 150) : 255;
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

// The explicit length matters: encoded data contains zero bytes, and building the string from the
// pointer alone would stop at the first.
std::string bytesOf(const ImageZAR& image) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    image.write(out);
    return std::string(file->text().c_str(), file->text().length());
}

// Low byte first whatever the host's byte order: 0x0102 is appended as 02 01 00 00.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

/// A hand-made record with random colours.
std::string record(int version, std::int32_t width, std::int32_t height, bool withPalette, std::uint32_t colourCount,
                   std::uint8_t shadow, const std::vector<std::uint8_t>& runs) {
    // Tag and version are both zero-terminated text, and the literal's own terminator is not
    // copied into the string, hence the push_back. "<zar>" with its zero takes 6 bytes and a
    // one-digit version 2, the 8 that lengthAt in writeAll() starts from.
    std::string s("<zar>");
    s.push_back('\0');
    s += std::to_string(version);
    s.push_back('\0');
    put32(s, static_cast<std::uint32_t>(width));
    put32(s, static_cast<std::uint32_t>(height));
    s.push_back(withPalette ? 1 : 0);
    // Without a palette the colour count and the shadow index are both left out, so those
    // arguments have no effect. The shadow byte also needs version 4 or later.
    if (withPalette) {
        put32(s, colourCount);
        for (std::uint32_t i = 0; i < colourCount * 4; ++i) s.push_back(static_cast<char>(seedBytes.next()));
        if (version >= 4) s.push_back(static_cast<char>(shadow));
    }
    // This counts the bytes of the run data, not the runs.
    put32(s, static_cast<std::uint32_t>(runs.size()));
    s.append(runs.begin(), runs.end());
    return s;
}

bool writeAll(const std::string& folder) {
    const std::string sprite = bytesOf(*encoded(48, 30));
    const std::string wide = bytesOf(*encoded(150, 4));
    // Five records share this list and the 3 by 2 size, so they differ only in version, palette
    // fields and random colours.
    const std::vector<std::uint8_t> runs = {0x05, 1, 0x0A, 0, 100, 1, 200, 0x00, 0x04, 0x0B, 50, 60, 0x03};
    bool ok = writeSeed(folder, "sprite", sprite);
    // The call stands left of &&, so a failed write does not keep the remaining seeds from being
    // written.
    ok = writeSeed(folder, "wide_rows", wide) && ok;
    ok = writeSeed(folder, "version2", record(2, 3, 2, true, 3, 0, runs)) && ok;
    ok = writeSeed(folder, "version3", record(3, 3, 2, true, 3, 0, runs)) && ok;
    ok = writeSeed(folder, "version4_small", record(4, 3, 2, true, 3, 2, runs)) && ok;
    // With the flag at 0 this record is 34 bytes long. The next one sets the flag with a count of
    // 0, which adds the four count bytes and the shadow byte: 39 bytes.
    ok = writeSeed(folder, "no_palette", record(4, 3, 2, false, 0, 0, runs)) && ok;
    ok = writeSeed(folder, "empty_palette", record(4, 3, 2, true, 0, 0, runs)) && ok;
    ok = writeSeed(folder, "empty_image", record(4, 0, 0, true, 1, 0, {})) && ok;
    ok = writeSeed(folder, "run_past_edge", record(4, 2, 3, true, 2, 0, {0x09, 0, 1, 0x0D, 0, 1, 0, 0x09, 0, 1})) && ok;
    // Two colours make 0 and 1 the valid indices, so the shadow index 7 lies outside the palette
    // as well.
    ok = writeSeed(folder, "index_outside", record(4, 2, 2, true, 2, 7, {0x09, 0, 1, 0x07, 50, 0x05, 1})) && ok;
    // The run length field keeps its full value here, so it promises 37 bytes more than follow. In
    // rows_cut below, length and data agree.
    ok = writeSeed(folder, "truncated", sprite.substr(0, sprite.size() - 37)) && ok;
    std::string shortRuns = sprite;
    // Declares fewer run bytes than the rows need: the data ends inside a row.
    // Header, width, height, palette flag, colour count, 256 colours, shadow index.
    const std::size_t lengthAt = 8 + 4 + 4 + 1 + 4 + 256 * 4 + 1;
    // The run data starts at lengthAt + 4 = 1050, and the new length is 100 bytes less than what
    // follows: a 3000-byte sprite would give 1850 and be resized to 2900. The offset holds only
    // while the encoder stores 256 colours, although encoded() fills in just 200.
    const std::uint32_t cut = static_cast<std::uint32_t>(sprite.size() - lengthAt - 4 - 100);
    for (int i = 0; i < 4; ++i) shortRuns[lengthAt + i] = static_cast<char>(cut >> (8 * i));
    shortRuns.resize(lengthAt + 4 + cut);
    ok = writeSeed(folder, "rows_cut", shortRuns) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
