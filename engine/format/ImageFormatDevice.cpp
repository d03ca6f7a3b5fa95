/*
 * Supplies the default readAll: one call to read, whose image, if there is one, becomes the only
 * entry.
 */
#include "engine/format/ImageFormatDevice.h"

#include "engine/stream/BIStream.h"

String ImageFormatDevice::className() const { return String("ImageFormatDevice"); }

int ImageFormatDevice::readAll(BIStream& in, std::vector<Ref<Image>>& images) {
    images.clear();
    Ref<Image> image = read(in);
    if (image) images.push_back(std::move(image));
    return static_cast<int>(images.size());
}
