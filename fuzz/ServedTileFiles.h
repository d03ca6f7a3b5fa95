// A file device for the map readers' fuzz targets: the input under one path,
// two tile files (one in a subfolder only a folder search finds) and the file
// written back, all in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/Tile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace servedtiles {

inline std::string lowered(const String& path) {
    std::string text(path.c_str(), path.length());
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

inline std::string tileBytes(std::uint8_t height) {
    auto tile = makeRef<Tile>(TileSize{6, height, 6}, Point(12, 3), Point(24, 14), std::uint8_t{1});
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    tile->write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// Files in memory, matched without regard to case; the file written in
/// mode 2 is kept when released. Folders are listed only when asked for.
class ServedTileFiles : public FileDevice {
public:
    ServedTileFiles(std::string inputPath, std::string savedPath, std::uint8_t tileHeight, bool listFolders)
        : inputPath_(std::move(inputPath)), savedPath_(std::move(savedPath)) {
        const std::string tile = tileBytes(tileHeight);
        files_["tiles/a.til"] = tile;
        files_["tiles/deep/b.til"] = tile;
        if (listFolders) {
            folders_[""] = {"tiles"};
            folders_["tiles"] = {"deep", "a.til"};
            folders_["tiles/deep"] = {"b.til"};
        }
    }

    void serve(const std::uint8_t* data, std::size_t size) {
        files_[inputPath_].assign(reinterpret_cast<const char*>(data), size);
        // Nothing written for an earlier input is there for this one.
        files_.erase(savedPath_);
        saved_.reset();
    }

    File* open(const String& path, std::int32_t mode) override {
        const std::string name = lowered(path);
        if (mode == 2 && name == savedPath_) {
            saved_ = makeRef<StringFile>();
            saved_->retain();
            return saved_.get();
        }
        if (mode != 1) return nullptr;
        if (name == savedPath_ && saved_) files_[savedPath_].assign(saved_->text().c_str(), saved_->text().length());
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
    std::string inputPath_;
    std::string savedPath_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::vector<std::string>> folders_;
    Ref<StringFile> saved_;
};

/// The one device of the file manager for the whole run.
inline ServedTileFiles& installed(const char* inputPath, const char* savedPath, std::uint8_t tileHeight,
                                  bool listFolders) {
    static ServedTileFiles* device = [&] {
        auto* served = new ServedTileFiles(inputPath, savedPath, tileHeight, listFolders);
        fileManager().resetForTests();
        fileManager().addDevice(served);
        served->release();  // the file manager holds it
        return served;
    }();
    return *device;
}

}  // namespace servedtiles
