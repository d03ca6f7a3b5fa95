// Clip files from outside bytes: loaded through the file manager from a
// device that serves the input and two tile files (one only a folder search
// finds), with a dialog that chooses the search folder or cancels as the
// last byte says; what loaded is saved and loaded again into another map
// (both clipboards must agree).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/map/ClipFile.h"
#include "engine/map/MapManager.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ServedTileFiles.h"

namespace {

constexpr const char* kClipPath = "clip.txt";
constexpr const char* kSavedPath = "saved.txt";

/// A map that already knows one of the tile files under another spelling.
void prepare(MapManager& map) {
    map.createGrid(Box3(0, 0, 0, 256, 0, 256));
    map.addTileFile(String("TILES/A.TIL"));
}

bool sameClipboard(const MapManager& a, const MapManager& b) {
    std::vector<MapObjectCore> first;
    std::vector<MapObjectCore> second;
    a.getClipboard(first);
    b.getClipboard(second);
    if (first.size() != second.size()) return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].position.x != second[i].position.x || first[i].position.y != second[i].position.y ||
            first[i].position.z != second[i].position.z) {
            return false;
        }
        if (a.getTileFileName(first[i].tileId).compareNoCase(b.getTileFileName(second[i].tileId)) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    servedtiles::installed(kClipPath, kSavedPath, 2, true).serve(data, size);
    const bool choose = size > 0 && (data[size - 1] & 1) != 0;
    ClipFile::setOpenFileBox([choose](WWindow*, String& path, const String&) {
        if (!choose) return false;
        path = String("tiles/chosen.til");
        return true;
    });

    MapManager map;
    prepare(map);
    if (!map.loadClip(String(kClipPath), nullptr)) {
        map.freeContents();
        return 0;
    }
    if (!map.saveClip(String(kSavedPath))) __builtin_trap();
    MapManager again;
    prepare(again);
    if (!again.loadClip(String(kSavedPath), nullptr) || !sameClipboard(map, again)) __builtin_trap();
    again.freeContents();
    map.freeContents();
    return 0;
}
