// Zip archives from outside bytes: read the directory, then open and read
// every member fully, once from an archive held in memory and once from one
// read through a window as disk archives are, and read two members
// interleaved.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/zip/ZipFileDevice.h"
#include "engine/object/Ref.h"

namespace {

constexpr std::int32_t kPiece = 4096;
// Inflating far beyond what a short input can hold (or one member listed a
// thousand times) is a decompression bomb test, not a parser test: the bytes
// read per archive are capped.
constexpr std::int64_t kReadBudget = 4 * 1024 * 1024;

void readFully(File& file, std::int64_t& budget) {
    std::vector<std::uint8_t> buffer(kPiece);
    std::int32_t total = 0;
    while (budget > 0) {
        const std::int32_t got = file.read(buffer.data(), kPiece);
        if (got <= 0) break;
        total += got;
        budget -= got;
    }
    file.seek(total / 2);
    file.read(buffer.data(), 100);
    file.size();
    file.tell();
}

void exercise(File* archive) {
    auto device = makeRef<ZipFileDevice>();
    device->addArchive(archive);
    device->finish();
    std::int64_t budget = kReadBudget;
    std::vector<String> names;
    for (const ZipMember& member : device->members()) names.push_back(member.name);
    for (const String& name : names) {
        device->exists(name);
        Ref<File> member = Ref<File>::adopt(device->open(name, 1));
        if (member && budget > 0) readFully(*member, budget);
    }
    if (names.size() >= 2) {
        Ref<File> a = Ref<File>::adopt(device->open(names.front(), 1));
        Ref<File> b = Ref<File>::adopt(device->open(names.back(), 1));
        std::uint8_t buffer[512];
        for (int i = 0; a && b && i < 64; ++i) {
            if (a->read(buffer, 300) <= 0 && b->read(buffer, 500) <= 0) break;
            b->read(buffer, 500);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    auto ram = makeRef<RamFile>();
    ram->openReadOnly(data, static_cast<std::int32_t>(size));
    exercise(ram.get());

    auto ramBelow = makeRef<RamFile>();
    ramBelow->openReadOnly(data, static_cast<std::int32_t>(size));
    auto buffered = makeRef<BufferedFile>();
    if (buffered->open(ramBelow.get(), 4096)) exercise(buffered.get());
    return 0;
}
