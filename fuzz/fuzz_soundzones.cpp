// Sound zone files from outside bytes: a file is taken whole or not at all
// (the list read into keeps its one zone otherwise), never yields more zones
// than its bytes can hold, and what was read is written and read back to the
// same bytes.
#include <cstddef>
#include <cstdint>

#include "editor/SoundZoneFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

soundzonefile::ReadResult readZones(const void* bytes, std::size_t size, ZoneList& zones) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    return soundzonefile::readSoundZones(in, zones);
}

String written(const ZoneList& zones) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!soundzonefile::writeSoundZones(out, zones)) __builtin_trap();
    return file->text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    ZoneList zones(1);
    zones.front().name = "kept";
    const soundzonefile::ReadResult result = readZones(data, size, zones);
    if (result != soundzonefile::ReadResult::Read) {
        if (zones.size() != 1 || zones.front().name != "kept") __builtin_trap();
        return 0;
    }
    const std::size_t read = zones.size() - 1;
    if (static_cast<std::int64_t>(read) * soundzonefile::kSmallestZoneBytes > static_cast<std::int64_t>(size))
        __builtin_trap();
    zones.pop_front();

    const String once = written(zones);
    ZoneList again;
    if (readZones(once.c_str(), once.length(), again) != soundzonefile::ReadResult::Read || again.size() != read)
        __builtin_trap();
    const String twice = written(again);
    if (twice.length() != once.length() || twice != once) __builtin_trap();
    return 0;
}
