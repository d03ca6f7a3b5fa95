// Image files of any format from outside bytes, the way every picture the
// program shows arrives: the header sniff picks a device (the stream must
// come back to where it was), the image is read in its own kind and as every
// image of the file, then converted to an ImageZAR, both directly and
// through the name cache, and the result is decoded and drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "fuzz/FuzzInput.h"

namespace {

// Converting to ZAR palettizes the whole image; beyond this only reading runs.
constexpr std::int64_t kConvertLimit = 1 << 16;

/// The name the cache is asked for; the opener serves the input under it.
constexpr const char* kPictureName = "art/picture";

void touch(Image& image) {
    if (std::int64_t{image.width()} * image.height() <= kConvertLimit) formatfixtures::touchPixels(image);
}

/// Decodes and draws a converted picture.
void useZar(Image& image) {
    if (image.format().name != "zar") __builtin_trap();
    auto* zar = dynamic_cast<ImageZAR*>(&image);
    if (zar == nullptr) return;
    Image32 d32(Point(20, 12));
    Image16 d565(PixelFormat::rgb565(), Point(9, 7));
    zar->copyTo(d32, Point(-2, 1), nullptr, nullptr);
    zar->copyTo(d565, Point(1, -1), nullptr, nullptr);
    if (std::int64_t{zar->width()} * zar->height() <= kConvertLimit && zar->width() > 0 && zar->height() > 0) {
        const Rect all(0, 0, zar->width(), zar->height());
        if (zar->palette() != nullptr) (void)zar->createImage32(all);
        touch(*zar);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    const bool alpha = size > 0 && (data[size - 1] & 1) != 0;

    ImageFormatManager& manager = imageFormatManager();
    manager.resetForTests();
    manager.addStandardDevices();

    auto file = makeRef<RamFile>();
    file->openReadOnly(data, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    ImageFormatDevice* device = manager.findDevice(in);
    if (size > 0 && in.tell() != 0) __builtin_trap();
    if (device == nullptr) return 0;

    Ref<Image> image = manager.readImage(in);
    if (!image) return 0;
    touch(*image);
    const bool convert = std::int64_t{image->width()} * image->height() <= kConvertLimit;
    image.reset();

    in.clearState();
    in.seek(0);
    std::vector<Ref<Image>> images;
    manager.readImages(in, images);
    for (const Ref<Image>& each : images) {
        if (!each) __builtin_trap();
        touch(*each);
    }
    images.clear();
    if (!convert) return 0;

    in.clearState();
    in.seek(0);
    if (Ref<Image> zar = manager.readAsZAR(in, alpha)) useZar(*zar);

    // The cache opens the name through the opener, as it opens data files.
    manager.setFileOpener([data, size](const String& path, std::int32_t mode) -> File* {
        if (mode != 1 || path != kPictureName) return nullptr;
        auto* served = new RamFile();
        served->openReadOnly(data, static_cast<std::int32_t>(size));
        return served;
    });
    if (Ref<Image> cached = manager.getImage(String(kPictureName), alpha)) useZar(*cached);
    manager.resetForTests();
    return 0;
}
