// Tile files from outside bytes: the "<tile>" record and its "<tiledata>",
// written back and read again; then the same bytes as tile instance records
// of the region version the first byte picks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

// Instance records read from one input at most.
constexpr int kMaxRecords = 4096;

String written(const Tile& tile, const TileData& data) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    tile.write(out);
    data.write(out);
    if (!out.good()) __builtin_trap();
    return file->text();
}

/// Reads a tile file; false when either record fails.
bool readTileFile(const void* bytes, std::size_t size, Ref<Tile>& tile, Ref<TileData>& data) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes, static_cast<std::int32_t>(size));
    BIStream in(true, file.get());
    tile = makeRef<Tile>();
    data = makeRef<TileData>();
    if (tile->read(in) < 0) return false;
    data->read(in);
    return !in.failed();
}

void readInstances(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::int32_t version = data[0] % 8 + 1;
    auto file = makeRef<RamFile>();
    file->openReadOnly(data + 1, static_cast<std::int32_t>(size - 1));
    BIStream in(true, file.get());
    const Integer3 origin(static_cast<std::int32_t>(data[0]) << 8, 0, 65280);
    for (int i = 0; i < kMaxRecords && in.good(); ++i) {
        MapObjectCore object;
        if (version == 8) {
            if (!object.readRecord(in)) break;
            Ref<StringFile> out = makeRef<StringFile>();
            BOStream stream(true, out.get());
            object.writeRecord(stream);
            // A record survives being written back unchanged.
            const String& text = out->text();
            if (text.length() != TileInstanceRecord::kSize ||
                std::memcmp(text.c_str(), data + 1 + i * TileInstanceRecord::kSize, TileInstanceRecord::kSize) != 0)
                __builtin_trap();
        } else if (!object.readVersioned(in, origin, version)) {
            break;
        }
        Tile tile;
        tile.size = TileSize{data[size - 1], data[size / 2], data[0]};
        object.refreshFromTile(&tile);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();

    readInstances(data, size);

    Ref<Tile> tile;
    Ref<TileData> tileData;
    if (!readTileFile(data, size, tile, tileData)) return 0;
    (void)tileData->memorySize();

    // What was read, written and read again, writes the same bytes.
    const String once = written(*tile, *tileData);
    Ref<Tile> tile2;
    Ref<TileData> tileData2;
    if (!readTileFile(once.c_str(), once.length(), tile2, tileData2)) __builtin_trap();
    const String twice = written(*tile2, *tileData2);
    if (once.length() != twice.length() || std::memcmp(once.c_str(), twice.c_str(), once.length()) != 0)
        __builtin_trap();
    return 0;
}
