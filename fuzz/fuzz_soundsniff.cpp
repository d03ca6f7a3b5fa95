// Sound files from outside bytes: sniff the type and format, and decode what
// the sniffing accepts; a decoded image must sniff as PCM again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sound/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::SoundFileInfo info = platform::sniffSoundFile(data, size);
    if (info.dataBytes > size || (info.dataBytes > 0 && info.dataOffset > size - info.dataBytes)) std::abort();
    // Decoding large inputs proves nothing more than small ones.
    if (info.type == 0 || size > (1u << 16)) return 0;
    const auto decoded = platform::decodeToPcmWav(data, size);
    if (!decoded.empty() && platform::sniffSoundFile(decoded.data(), decoded.size()).type != 1) std::abort();
    return 0;
}
