// PCX files from outside bytes: read, touch every pixel, write the image back
// and read the copy.
#include <cstddef>
#include <cstdint>

#include "engine/format/PcxFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::silenceWarnings();
    if (size > 0x7FFFFFFF) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PcxFormat format;
    Ref<Image> image = formatfixtures::readWith(format, bytes);
    // Touching and rewriting a huge image proves nothing more than a small one.
    if (!image || std::int64_t{image->width()} * image->height() > (1 << 20)) return 0;
    formatfixtures::touchPixels(*image);
    const auto copy = formatfixtures::writeWith([&](BOStream& out) { return writePcxImage(*image, out); });
    if (Ref<Image> back = formatfixtures::readWith(format, copy.bytes)) formatfixtures::touchPixels(*back);
    return 0;
}
