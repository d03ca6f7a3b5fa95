// Writes seed inputs for fuzz_tile into the folder given: whole tile files of
// every "<tile>" version, tile data with and without frames, refused headers,
// cut files and tile instance records of every region version.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"

using seedwriter::writeSeed;

namespace {

// One generator feeds both frame() and the filler of the instance records, so a draw added or
// removed early on changes the bytes of the seeds made after it.
seedwriter::SeedBytes seedBytes(1234);

// Column 0 gets alpha 0, the rest of row 1 gets 100 and the other pixels 255; x is tested first,
// so pixel (0, 1) has alpha 0. The mask 0xF0 leaves 16 possible values each for red and green.
Ref<ImageZAR> frame(std::int32_t width, std::int32_t height) {
    Image32 source{Point(width, height)};
    ImageLock lock(source);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t alpha = x == 0 ? 0 : y == 1 ? 100 : 255;
            source.setPixel(Point(x, y), Color(seedBytes.next() & 0xF0, seedBytes.next() & 0xF0, 40, alpha));
        }
    return makeRef<ImageZAR>(source, false);
}

using fuzzinput::bytesOf;

// Appends the low bytes of v, lowest first: put(s, 0x0C85, 2) adds 85 and then 0C. The count must
// not exceed 8, the width of v.
void put(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// The tag and the decimal version each end in a zero byte, so the version starts at tag length +
// 1; the edits by position in writeAll count on that.
std::string header(const std::string& tag, int version) { return tag + '\0' + std::to_string(version) + '\0'; }

/// A "<tile>" record of an older version, flags bytes as that version keeps them.
std::string oldTile(int version) {
    std::string s = header("<tile>", version);
    s += std::string("\x06\x01\x06", 3);
    put(s, 30, 4);
    put(s, 12, 4);
    put(s, 64, 4);
    put(s, 40, 4);
    s += std::string("\x01\x02", 2);
    if (version == 9) s += '\x85';
    // The length is passed because the literal starts with a zero byte, which would otherwise end
    // the string before its first character.
    if (version == 8) s += std::string("\x00\x85", 2);
    if (version == 7) s += std::string("\x00\x03\x01", 3);
    if (version == 6) s += std::string("\x00\x01\x00\x01", 4);
    if (version == 10) put(s, 0x0C85, 2);
    return s;
}

bool writeAll(const std::string& folder) {
    const Ref<Tile> tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(30, 12), Point(64, 40), 3);
    tile->flags = 0x0085;
    const Ref<TileData> data = makeRef<TileData>();
    const Ref<ImageZAR> first = frame(6, 4);
    const Ref<ImageZAR> second = frame(3, 7);
    data->addFrame(first.get(), {0, 0});
    data->addFrame(second.get(), {-4, 9});
    data->setPalette(first->palette()->copyColors(true).get());

    const std::string tileBytes = bytesOf([&](BOStream& out) { tile->write(out); });
    const std::string dataBytes = bytesOf([&](BOStream& out) { data->write(out); });
    const std::string whole = tileBytes + dataBytes;
    bool ok = writeSeed(folder, "tile_two_frames", whole);
    // The call stands to the left of && so that the file is still attempted after an earlier one
    // failed.
    ok = writeSeed(folder, "tile_cut", whole.substr(0, whole.size() / 2)) && ok;

    std::string noFrames = header("<tiledata>", 1);
    put(noFrames, 0, 4);
    for (int version = 6; version <= 10; ++version)
        ok = writeSeed(folder, "tile_v" + std::to_string(version), oldTile(version) + noFrames) && ok;
    // "<tile>" and its zero byte fill positions 0 to 6, so the digits at 7 and 8 turn from 10 into
    // 11 while the body stays that of version 10.
    ok = writeSeed(folder, "tile_v11", oldTile(10).replace(7, 2, "11") + noFrames) && ok;

    std::string tooMany = header("<tiledata>", 1);
    put(tooMany, 0xFFFFFFFFu, 4);
    ok = writeSeed(folder, "tiledata_huge_count", tileBytes + tooMany) && ok;
    std::string version2 = dataBytes;
    // "<tiledata>" and its zero byte fill positions 0 to 10, which puts the version digit at 11.
    version2[11] = '2';
    ok = writeSeed(folder, "tiledata_v2", tileBytes + version2) && ok;

    // Instance records: the first byte picks the region version (value % 8 + 1).
    for (int version = 1; version <= 8; ++version) {
        std::string records(1, static_cast<char>(version - 1));
        // Three runs of 56 filler bytes follow the version byte, 169 bytes in all.
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 56; ++b) records.push_back(static_cast<char>(seedBytes.next() % 40));
        ok = writeSeed(folder, "instances_v" + std::to_string(version), records) && ok;
    }
    MapObjectCore instance;
    instance.initTileInstance(1, tile.get(), Integer3(266, 2, 532), 4, 0, 0);
    // The byte 7 picks version 8, as 7 % 8 + 1 = 8.
    std::string stored(1, '\x07');
    stored += bytesOf([&](BOStream& out) { instance.writeRecord(out); });
    ok = writeSeed(folder, "instances_v8_real", stored) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
