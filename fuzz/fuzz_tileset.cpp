// Tile-set files from outside bytes: read through the file manager from a
// device that serves the input and two tile files; what was read is saved
// and read again into another map (both sets must name the same tiles), and
// the set never holds more than its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/TileSetFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ServedTileFiles.h"

namespace {

constexpr const char* kSetPath = "set.tse";
constexpr const char* kSavedPath = "saved.tse";

std::vector<std::string> placedNames(const MapManager& map) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i <= editorstate::tilePlacementLast; ++i) {
        const String name =
            map.getTileFileName(static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)]));
        names.push_back(servedtiles::lowered(name));
    }
    return names;
}

void prepareMap(MapManager& map) {
    map.createGrid(Box3(0, 0, 0, 256, 0, 256));
    map.addTileFile(String("TILES/A.TIL"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    servedtiles::installed(kSetPath, kSavedPath, 1, false).serve(data, size);
    editorstate::resetForTests();

    MapManager map;
    prepareMap(map);
    std::int32_t appended = 0;
    if (!tilesetfile::readTileSet(String(kSetPath), map, appended)) {
        map.freeContents();
        return 0;
    }
    if (appended < 0 || appended > static_cast<std::int32_t>(editorstate::kTilePlacementSize) ||
        editorstate::tilePlacementLast != appended - 1)
        __builtin_trap();
    const std::vector<std::string> first = placedNames(map);
    // A name the map does not hold is added when the file exists, whatever it holds:
    // the set names only files that are there.
    for (const std::string& name : first) {
        if (!fileManager().exists(String(name.c_str()))) __builtin_trap();
    }
    if (!tilesetfile::writeTileSet(String(kSavedPath), map)) __builtin_trap();
    MapManager again;
    prepareMap(again);
    if (!tilesetfile::readTileSet(String(kSavedPath), again, appended) || placedNames(again) != first) __builtin_trap();
    again.freeContents();
    map.freeContents();
    return 0;
}
