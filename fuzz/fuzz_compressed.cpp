// Compressed files and zip members from outside bytes: open, read everything,
// seek back and forth, read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/object/Ref.h"

namespace {

constexpr std::int32_t kPiece = 4096;
// Inflating far beyond what a short input can hold is a decompression bomb
// test, not a parser test; stop reading after this much.
constexpr std::int32_t kReadLimit = 16 * 1024 * 1024;

void exercise(File& file) {
    std::vector<std::uint8_t> buffer(kPiece);
    std::int32_t total = 0;
    while (total < kReadLimit) {
        const std::int32_t got = file.read(buffer.data(), kPiece);
        if (got <= 0) break;
        total += got;
        if (got < kPiece) break;
    }
    file.tell();
    file.size();
    file.seek(total / 2);
    file.read(buffer.data(), kPiece);
    file.seek(1);
    file.read(buffer.data(), 17);
    file.seekFromEnd(-3);
    file.read(buffer.data(), kPiece);
    file.seek(0);
    file.flush();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    auto ram = makeRef<RamFile>();
    ram->openReadOnly(data, static_cast<std::int32_t>(size));

    auto compressed = makeRef<UncompressFile>();
    if (compressed->open(ram.get(), 65536)) {
        exercise(*compressed);
        compressed->close();
    }

    // The same bytes as a zip member held in memory, after a size word.
    if (size >= 4) {
        const std::uint32_t memberSize = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                         std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
        ram->seek(4);
        auto member = makeRef<UnzipFileRam>();
        if (member->open(ram.get(), memberSize)) exercise(*member);
        ram->seek(4);
        auto fromFile = makeRef<UnzipFile>();
        if (fromFile->open(ram.get(), memberSize, 1000)) exercise(*fromFile);
    }
    return 0;
}
