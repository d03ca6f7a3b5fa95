/*
 * Recognises "<zar>" files and leaves the decoding to ImageZAR.
 */
#include "engine/format/ZARFormat.h"

#include <cstring>

#include "engine/image/ImageZAR.h"
#include "engine/stream/BIStream.h"

Ref<ZARFormat> ZARFormat::create() { return makeRef<ZARFormat>(); }

String ZARFormat::className() const { return String("ZARFormat"); }

String ZARFormat::extension() const { return String("zar"); }

// Six bytes are compared, so the NUL after the tag has to match too.
bool ZARFormat::matchesHeader(const std::uint8_t* header) const { return std::memcmp(header, "<zar>", 6) == 0; }

Ref<Image> ZARFormat::read(BIStream& in) {
    auto image = makeRef<ImageZAR>();
    image->read(in);
    // The outcome is taken from the stream's state after the read.
    if (in.failed()) return nullptr;
    return image;
}
