// "<zar>" records from outside bytes: read, decode, draw in every mode into
// every destination format, write back and read again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/ZarDrawState.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

// Whole-image decodes cost width x height; beyond this only draws (which
// clip to a small destination) run.
constexpr std::int64_t kDecodeLimit = 1 << 18;

String written(const ImageZAR& image) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    image.write(out);
    return file->text();
}

// Draws the image twice in each of six modes: 0 with no extra effect, 1 with the alpha test, 2 at
// opacity 128, 3 with scanlines, 4 and 5 with the checker. Mode 5 also sets a shade, and bit 2 of
// flags adds the shade to every mode.
void draw(ImageZAR& image, Image& destination, std::uint8_t flags) {
    // The offsets span -3 to 3 and -2 to 2, so many draws begin outside the destination: flags 0
    // gives (-3, -2), flags 200 gives (1, -2).
    const Point at(static_cast<std::int32_t>(flags % 7) - 3, static_cast<std::int32_t>(flags % 5) - 2);
    // For an image one pixel wide the third value is 0, so copyTo is also given degenerate source
    // rectangles.
    const Rect source(1, 1, image.width() - 1, image.height());
    const Rect clip(2, 1, destination.width() - 3, destination.height());
    for (int mode = 0; mode < 6; ++mode) {
        // The settings are static and shared by all drawing. The shade is set only in some passes,
        // so without this reset nothing here would replace one left by an earlier pass.
        resetZarDrawState();
        ZarDrawState::opacity = mode == 2 ? 128 : 255;
        ZarDrawState::alphaTest = mode == 1;
        ZarDrawState::alphaThreshold = flags;
        ZarDrawState::scanlines = mode == 3;
        ZarDrawState::checker = mode >= 4;
        ZarDrawState::checkerPhase = (flags & 1) != 0;
        if (mode == 5 || (flags & 2) != 0) {
            const Color corners[4] = {Color(flags, 9, 200, 0), Color::white, Color(), Color(1, 128, 255, 0)};
            setZarShade(corners);
        }
        image.copyTo(destination, at, nullptr, nullptr);
        image.copyTo(destination, at, &source, &clip);
    }
    // Leaves no settings of the last mode behind for the next destination or the next input.
    resetZarDrawState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    auto file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    auto image = makeRef<ImageZAR>();
    image->read(in);
    if (in.failed()) return 0;

    // The last input byte also steers the drawing. It stays part of the bytes given to the reader,
    // so no input needs an extra byte for it.
    const std::uint8_t flags = size > 0 ? data[size - 1] : 0;
    Image32 d32(Point(40, 24));
    Image16 d565(PixelFormat::rgb565(), Point(40, 24));
    Image16 d555(PixelFormat::rgb555(), Point(33, 9));
    draw(*image, d32, flags);
    draw(*image, d565, flags);
    draw(*image, d555, flags);

    // The width is widened before multiplying, because two 32-bit sides can overflow: 65536 x
    // 65536 is already 2^32. The limit is 262144 pixels, so 512 x 512 is still decoded.
    if (std::int64_t{image->width()} * image->height() <= kDecodeLimit) {
        for (std::int32_t y = 0; y < image->height(); ++y)
            for (std::int32_t x = 0; x < image->width(); ++x) (void)image->getPixelClipped(Point(x, y), nullptr);
        const Rect all(0, 0, image->width(), image->height());
        (void)image->createImage32(all);
        Ref<Image8Pal> indices;
        Ref<Image8Gray> alphas;
        (void)image->splitPaletteAndAlpha(all, indices, alphas);
    }

    // Writing what was read and reading it again must give the same record.
    const String once = written(*image);
    auto again = makeRef<RamFile>();
    again->openReadOnly(once.c_str(), static_cast<std::int32_t>(once.length()));
    BIStream in2(true, again.get());
    auto second = makeRef<ImageZAR>();
    second->read(in2);
    const String twice = written(*second);
    // Lengths are compared before memcmp, which would otherwise read past the end of a shorter
    // second text.
    if (in2.failed() || once.length() != twice.length() ||
        std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0) {
        __builtin_trap();
    }
    return 0;
}
