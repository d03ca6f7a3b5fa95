#pragma once
// Files kept in memory by engine path, for tests of code that opens files
// through an injectable opener (mode 1 reads, mode 2 writes and truncates).
// A file written in mode 2 appears when the written File is released.
// Header-only; a test using it links the file module.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/string/String.h"

namespace testsupport {

/// A read-only RamFile over its own copy of the bytes.
class OwnedRamFile : public RamFile {
public:
    explicit OwnedRamFile(std::string bytes) : bytes_(std::move(bytes)) {
        openReadOnly(bytes_.data(), static_cast<std::int32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

class MemoryFiles {
public:
    using Opener = std::function<File*(const String& path, std::int32_t mode)>;

    void set(const std::string& path, std::string bytes) { (*files_)[path] = std::move(bytes); }
    bool has(const std::string& path) const { return files_->count(path) != 0; }
    std::string get(const std::string& path) const {
        const auto found = files_->find(path);
        return found != files_->end() ? found->second : std::string();
    }
    void remove(const std::string& path) { files_->erase(path); }
    /// Every path opened so far, in each mode, in order.
    const std::vector<std::pair<std::string, std::int32_t>>& opened() const { return *opened_; }
    /// Makes mode 2 opens answer null.
    void refuseWrites(bool refuse) { *refuseWrites_ = refuse; }

    /// An opener over these files; it shares them, so it may outlive this object.
    Opener opener() const {
        auto files = files_;
        auto opened = opened_;
        auto refuse = refuseWrites_;
        return [files, opened, refuse](const String& path, std::int32_t mode) -> File* {
            const std::string name(path.c_str(), path.length());
            opened->emplace_back(name, mode);
            if (mode == 1) {
                const auto found = files->find(name);
                if (found == files->end()) return nullptr;
                return new OwnedRamFile(found->second);
            }
            if (mode == 2 && !*refuse) return new WrittenFile(files, name);
            return nullptr;
        };
    }

private:
    using Store = std::map<std::string, std::string>;

    /// Puts what was written into the store when released.
    class WrittenFile : public StringFile {
    public:
        WrittenFile(std::shared_ptr<Store> store, std::string path)
            : store_(std::move(store)), path_(std::move(path)) {}
        ~WrittenFile() override { (*store_)[path_] = std::string(text().c_str(), text().length()); }

    private:
        std::shared_ptr<Store> store_;
        std::string path_;
    };

    std::shared_ptr<Store> files_ = std::make_shared<Store>();
    std::shared_ptr<std::vector<std::pair<std::string, std::int32_t>>> opened_ =
        std::make_shared<std::vector<std::pair<std::string, std::int32_t>>>();
    std::shared_ptr<bool> refuseWrites_ = std::make_shared<bool>(false);
};

}  // namespace testsupport
