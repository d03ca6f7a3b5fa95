// "<region>" records on their own, from outside bytes: read into the middle
// region of a small map (its instances link into the neighbours' cells),
// searched, drawn into a view's list, written back and read again (the two
// writes must agree), then the editor's clean-ups run over what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/object/Ref.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

/// A 3 x 3 grid; the record is read into its middle region.
constexpr std::int32_t kGridSide = 3 * MapRegion::kSize;

MapRegion* middleRegion(MapManager& map) {
    map.createGrid(Box3(0, 0, 0, kGridSide, 0, kGridSide));
    MapRegion* region = map.getRegion(1, 1);
    if (region == nullptr) __builtin_trap();
    return region;
}

String written(const MapRegion& region) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    region.write(out);
    if (!out.good()) __builtin_trap();
    return file->text();
}

/// Reads the record; false when the stream failed.
bool readRegion(MapRegion& region, const void* bytes, std::size_t size) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    region.read(in);
    return !in.failed();
}

void exercise(MapManager& map, MapRegion& region) {
    ListCollision everything;
    everything.includeEthereal = 1;
    everything.includeTrellis = 1;
    everything.setBox(Box3(-MapRegion::kTileReach, -65536, -MapRegion::kTileReach, kGridSide + MapRegion::kTileReach,
                           65536, kGridSide + MapRegion::kTileReach));
    map.runSearch(everything);

    std::vector<MapObjectCore> copies;
    map.collectTiles(copies);
    map.collectTilesInBox(Box3(200, 0, 200, 600, 256, 600), copies);
    std::vector<MapObjectCore*> visible;
    region.getVisibleTiles(MapView{Rect(-400, -400, 400, 400), Point(3, -7)}, visible);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    MapManager map;
    MapRegion* region = middleRegion(map);
    if (!readRegion(*region, data, size)) {
        map.freeContents();
        return 0;
    }
    exercise(map, *region);

    // What was read writes as it reads.
    const String once = written(*region);
    MapManager again;
    MapRegion* second = middleRegion(again);
    if (!readRegion(*second, once.c_str(), once.length())) __builtin_trap();
    const String twice = written(*second);
    if (once.length() != twice.length() || std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0) {
        __builtin_trap();
    }
    again.freeContents();

    // The map knows no tile: every instance is bad and goes.
    Status status;
    map.checkRegions(status);
    map.removeBadTiles();
    (void)written(*region);
    map.freeContents();
    return 0;
}
