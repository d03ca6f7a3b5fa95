// PNG files from outside bytes: read with the alpha kept and with it split
// off, touching every pixel of every image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/format/PngFormat.h"
#include "engine/format/tests/FormatFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PngFormat format;
    Ref<Image> image = formatfixtures::readWith(format, bytes);
    // Touching a huge image proves nothing more than a small one.
    if (!image || std::int64_t{image->width()} * image->height() > (1 << 20)) return 0;
    formatfixtures::touchPixels(*image);
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    std::vector<Ref<Image>> images;
    format.readAll(in, images);
    for (const Ref<Image>& each : images) formatfixtures::touchPixels(*each);
    return 0;
}
