/*
 * Loads and saves the tile palette's placement set as a word-based text file. Reading collects ids
 * in a local list and touches the shared set only after the header has matched, so an early
 * failure changes nothing. Tiles are stored by file name, and each read looks the names up afresh
 * in the map it is given.
 */
#include "editor/TileSetFile.h"

#include <algorithm>
#include <vector>

#include "editor/EditorState.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/TIStream.h"
#include "engine/stream/TOStream.h"

namespace tilesetfile {

namespace {
constexpr std::int32_t kTileSetReadMode = 1;
constexpr std::int32_t kTileSetWriteMode = 2;
}  // namespace

bool readTileSet(const String& path, MapManager& map, std::int32_t& appended) {
    appended = 0;
    Ref<File> file = fileManager().openRef(path, kTileSetReadMode);
    if (!file) {
        reportWarning("editor/tile_set", 1, "Failed to open tile set (%s) for read", path.c_str());
        return false;
    }
    TIStream in(true, file.get());
    String word;
    in.readString(word);
    if (in.failed() || word != String(kHeader)) return false;

    std::vector<std::int32_t> ids;
    bool warnedFull = false;
    while (!in.atEnd()) {
        String name;
        in.readString(name);
        if (name.empty()) {
            // The last line break can still hide the end from atEnd, so an empty read is checked
            // again before it counts as an empty word.
            if (in.atEnd()) break;
            // An empty quoted word names nothing; the words after it still count.
            in.clearState();
            continue;
        }
        // Checked before the lookup, so names past the limit are not added to the map's tile list
        // either.
        if (ids.size() >= editorstate::kTilePlacementSize) {
            if (!warnedFull) {
                reportWarning("editor/tile_set", 2, "Tile set (%s) holds more than %d tiles; the rest are left out",
                              path.c_str(), static_cast<int>(editorstate::kTilePlacementSize));
                warnedFull = true;
            }
            break;
        }
        std::uint16_t id = map.findTileFile(name);
        // Id 0 means no tile. A skipped name leaves no gap: with the second of three names
        // missing, the others fill entries 0 and 1.
        if (id == 0 && fileManager().exists(name)) id = map.addTileFile(name);
        if (id != 0) ids.push_back(id);
    }
    // Clears the whole set first, or entries of a longer earlier palette would stay behind the new
    // ones.
    std::fill(editorstate::tilePlacementSet.begin(), editorstate::tilePlacementSet.end(), 0);
    std::copy(ids.begin(), ids.end(), editorstate::tilePlacementSet.begin());
    // An index, not a count: five tiles give 4, and none gives -1, which makes writeTileSet write
    // only the header.
    editorstate::tilePlacementLast = static_cast<std::int32_t>(ids.size()) - 1;
    appended = static_cast<std::int32_t>(ids.size());
    return true;
}

bool writeTileSet(const String& path, const MapManager& map) {
    Ref<File> file = fileManager().openRef(path, kTileSetWriteMode);
    if (!file) {
        reportWarning("editor/tile_set", 3, "Failed to open tile set (%s) for write", path.c_str());
        return false;
    }
    TOStream out(true, file.get());
    out.writeText(kHeader).put('\n');
    const std::int32_t last =
        std::min<std::int32_t>(editorstate::tilePlacementLast, editorstate::kTilePlacementSize - 1);
    for (std::int32_t i = 0; i <= last; ++i) {
        const auto id = static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)] & 0xFFFF);
        out.writeText(map.getTileFileName(id)).put('\n');
    }
    // A stream failure short-circuits the test, so a file with incomplete text is not committed.
    if (out.failed() || !file->commit()) {
        reportWarning("editor/tile_set", 4, "Failed to write tile set (%s)", path.c_str());
        return false;
    }
    return true;
}

}  // namespace tilesetfile
