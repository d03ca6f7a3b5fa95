#include "engine/format/ReaderLimits.h"

#include "engine/file/File.h"
#include "engine/stream/BIStream.h"

namespace formatlimits {

std::int64_t bytesLeft(BIStream& in) {
    File* file = in.file();
    if (file == nullptr || in.failed()) return -1;
    const std::int32_t size = file->size();
    const std::int32_t position = in.tell();
    if (size < 0 || position < 0) return -1;
    return size > position ? std::int64_t{size} - position : 0;
}

}  // namespace formatlimits
