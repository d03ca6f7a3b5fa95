// Tile-set files from outside bytes: read through the file manager from a
// device that serves the input and two tile files; what was read is saved
// and read again into another map (both sets must name the same tiles), and
// the set never holds more than its size.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/TileSetFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

constexpr const char* kSetPath = "set.tse";
constexpr const char* kSavedPath = "saved.tse";

std::string loweredPath(const String& path) {
    std::string text(path.c_str(), path.length());
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string tileFileBytes() {
    auto tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(12, 3), Point(24, 14), std::uint8_t{1});
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    tile->write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// Files in memory, matched without regard to case; the file written in mode 2 is kept when released.
class TileSetFiles : public FileDevice {
public:
    TileSetFiles() {
        const std::string tile = tileFileBytes();
        files_["tiles/a.til"] = tile;
        files_["tiles/deep/b.til"] = tile;
    }

    void serve(const std::uint8_t* data, std::size_t size) {
        files_[kSetPath].assign(reinterpret_cast<const char*>(data), size);
        saved_.reset();
    }

    File* open(const String& path, std::int32_t mode) override {
        const std::string name = loweredPath(path);
        if (mode == 2 && name == kSavedPath) {
            saved_ = makeRef<StringFile>();
            saved_->retain();
            return saved_.get();
        }
        if (mode != 1) return nullptr;
        if (name == kSavedPath && saved_) files_[kSavedPath].assign(saved_->text().c_str(), saved_->text().length());
        const auto found = files_.find(name);
        if (found == files_.end()) return nullptr;
        auto* file = new RamFile();
        file->openReadOnly(found->second.data(), static_cast<std::int32_t>(found->second.size()));
        return file;
    }

    bool stat(const String& path, FileInfo& info) override {
        info.flags = 0;
        return files_.count(loweredPath(path)) != 0;
    }

    bool exists(const String& path) override {
        FileInfo info;
        return stat(path, info);
    }

    bool getFolder(const String&, FolderListing&, const String&) override { return false; }

private:
    std::map<std::string, std::string> files_;
    Ref<StringFile> saved_;
};

TileSetFiles& tileSetFiles() {
    static TileSetFiles* device = [] {
        auto* served = new TileSetFiles();
        fileManager().resetForTests();
        fileManager().addDevice(served);
        served->release();  // the file manager holds it
        return served;
    }();
    return *device;
}

std::vector<std::string> placedNames(const MapManager& map) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i <= editorstate::tilePlacementLast; ++i) {
        const String name =
            map.getTileFileName(static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)]));
        names.push_back(loweredPath(name));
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
    TileSetFiles& served = tileSetFiles();
    served.serve(data, size);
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
    for (const std::string& name : first) {
        if (name != "tiles/a.til" && name != "tiles/deep/b.til") __builtin_trap();
    }
    if (!tilesetfile::writeTileSet(String(kSavedPath), map)) __builtin_trap();
    MapManager again;
    prepareMap(again);
    if (!tilesetfile::readTileSet(String(kSavedPath), again, appended) || placedNames(again) != first) __builtin_trap();
    again.freeContents();
    map.freeContents();
    return 0;
}
