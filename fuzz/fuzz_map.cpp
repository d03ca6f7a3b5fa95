// "<mapManager>" records from outside bytes: read into a map, searched,
// groups popped and updated, written back and read again (the two writes
// must agree), then the editor's clean-ups run over what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/object/Ref.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

// Recursive pops cost up to the whole table each: only the first groups get one.
constexpr std::size_t kPoppedGroups = 64;

String written(MapManager& map) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    Status status;
    if (!map.write(out, &status, 0, 200, 1000)) __builtin_trap();
    return file->text();
}

bool readMap(MapManager& map, const void* bytes, std::size_t size) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    Status status;
    return map.read(in, &status, 0, 200, 1000);
}

void exercise(MapManager& map) {
    const Box3& b = map.getBounds();
    ListCollision everything;
    everything.includeEthereal = 1;
    everything.includeTrellis = 1;
    everything.setBox(Box3(b.x0, 0, b.z0, b.x1, 256, b.z1));
    map.runSearch(everything);

    const std::size_t groups = map.autoGroups().size();
    for (std::size_t i = 0; i < groups && i < kPoppedGroups; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        map.setGroupState(index, i % 2 == 0 ? 1 : 6, true, true, 1000, static_cast<std::int32_t>(i + 1));
        (void)map.isGroupAbove(0, static_cast<std::int32_t>(i));
    }
    map.updateGroupStates(5000, -1);
    map.resetGroupStates();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    MapManager map;
    if (!readMap(map, data, size)) {
        map.freeContents();
        return 0;
    }
    exercise(map);

    // What was read writes as it reads.
    const String once = written(map);
    MapManager again;
    if (!readMap(again, once.c_str(), once.length())) __builtin_trap();
    again.setLightDirection(map.getLightDirection());
    const String twice = written(again);
    if (once.length() != twice.length() || std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0) {
        __builtin_trap();
    }
    again.freeContents();

    // No tile file can be found here: every tile falls back, then goes.
    map.purgeUnusedTiles();
    Status status;
    map.checkRegions(status);
    map.removeBadTiles();
    (void)written(map);
    map.freeContents();
    return 0;
}
