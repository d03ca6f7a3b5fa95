/*
 * Splits text into a capped list of names. All the splitting happens in read, which pulls bytes
 * through a callback in chunks; parse and load only supply that callback, from memory or from an
 * opened file.
 */
#include "game/gui/character/PortraitList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"

namespace portraitlist {

std::vector<String> read(const std::function<std::int32_t(char* buffer, std::int32_t capacity)>& source) {
    std::vector<String> names;
    // The unfinished line and its cut mark live outside the chunk loop, so a name split across two
    // chunks is still put together whole.
    std::string line;
    bool cut = false;
    const auto endLine = [&] {
        // Without this a file with "\r\n" line ends would give names ending in a carriage return,
        // and its blank lines would not count as empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.emplace_back(line.c_str());
        line.clear();
        cut = false;
    };
    std::array<char, 4096> chunk{};
    while (names.size() < kMaxNames) {
        const std::int32_t got = source(chunk.data(), static_cast<std::int32_t>(chunk.size()));
        if (got <= 0) break;
        const std::size_t count = std::min(static_cast<std::size_t>(got), chunk.size());
        for (std::size_t i = 0; i < count && names.size() < kMaxNames; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                endLine();
            } else if (line.size() < kMaxLineLength && !cut) {
                // A NUL would end the name early in every String use: the line stops there.
                if (c == '\0') {
                    cut = true;
                } else {
                    line.push_back(c);
                }
            } else {
                // The rest of an over-long line is dropped.
                cut = true;
            }
        }
    }
    // A last line needs no line feed: for "a\nb" the loop stores a and this call stores b.
    if (names.size() < kMaxNames) endLine();
    return names;
}

std::vector<String> parse(const char* bytes, std::size_t size) {
    std::size_t at = 0;
    return read([&](char* buffer, std::int32_t capacity) {
        // Since at never passes size, the subtraction cannot wrap; at the end n is 0, which stops
        // read.
        const std::size_t n = std::min(size - at, static_cast<std::size_t>(std::max(capacity, 0)));
        if (n > 0) std::memcpy(buffer, bytes + at, n);
        at += n;
        return static_cast<std::int32_t>(n);
    });
}

std::vector<String> load(const String& path) {
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return {};
    return read([&](char* buffer, std::int32_t capacity) { return file->read(buffer, capacity); });
}

}  // namespace portraitlist
