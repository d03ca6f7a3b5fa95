// Clip files from outside bytes: loaded through the file manager from a
// device that serves the input and two tile files (one only a folder search
// finds), with a dialog that chooses the search folder or cancels as the
// last byte says; what loaded is saved and loaded again into another map
// (both clipboards must agree).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/ClipFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/FuzzInput.h"

namespace {

constexpr const char* kClipPath = "clip.txt";
constexpr const char* kSavedPath = "saved.txt";

std::string lowered(const String& path) {
    std::string text(path.c_str(), path.length());
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

std::string tileBytes() {
    auto tile = makeRef<Tile>(TileSize{6, 2, 6}, Point(12, 3), Point(24, 14), std::uint8_t{1});
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    tile->write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// Files and folders in memory, matched without regard to case; files
/// written in mode 2 are kept when released.
class ServedFiles : public FileDevice {
public:
    ServedFiles() {
        const std::string tile = tileBytes();
        files_["tiles/a.til"] = tile;
        files_["tiles/deep/b.til"] = tile;
        folders_[""] = {"tiles"};
        folders_["tiles"] = {"deep", "a.til"};
        folders_["tiles/deep"] = {"b.til"};
    }

    void serveClip(const std::uint8_t* data, std::size_t size) {
        files_[kClipPath].assign(reinterpret_cast<const char*>(data), size);
        saved_.reset();
    }

    File* open(const String& path, std::int32_t mode) override {
        const std::string name = lowered(path);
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
        const std::string name = lowered(path);
        if (folders_.count(name) != 0) {
            info.flags = FileInfo::kFolder;
            return true;
        }
        info.flags = 0;
        return files_.count(name) != 0;
    }

    bool exists(const String& path) override {
        FileInfo info;
        return stat(path, info);
    }

    bool getFolder(const String& path, FolderListing& listing, const String&) override {
        const std::string folder = lowered(path);
        const auto found = folders_.find(folder);
        if (found == folders_.end()) return false;
        for (const std::string& entry : found->second) {
            FileInfo info;
            info.flags = folders_.count(folder.empty() ? entry : folder + "/" + entry) != 0 ? FileInfo::kFolder : 0;
            listing.add(String(entry.c_str()), info);
        }
        return true;
    }

private:
    std::map<std::string, std::string> files_;
    std::map<std::string, std::vector<std::string>> folders_;
    Ref<StringFile> saved_;
};

ServedFiles& servedFiles() {
    static ServedFiles* device = [] {
        auto* served = new ServedFiles();
        fileManager().resetForTests();
        fileManager().addDevice(served);
        served->release();  // the file manager holds it
        return served;
    }();
    return *device;
}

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
    ServedFiles& served = servedFiles();
    served.serveClip(data, size);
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
