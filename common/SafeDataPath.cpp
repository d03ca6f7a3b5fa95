/*
 * Judges paths by their text alone, without touching the file system. The file check applies the
 * path check first, then compares the ending of the last component.
 */
#include "common/SafeDataPath.h"

#include <cstring>
#include <string>

bool isSafeDataPath(const String& path) {
    const std::string text(path.c_str(), path.length());
    if (text.empty() || text.front() == '/' || text.front() == '\\' || text.find(':') != std::string::npos ||
        text.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Both slashes separate components, and only a whole component equal to ".." is refused:
    // "a/../b" fails, while "a..b/c" passes.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool isSafeDataFile(const String& path, std::initializer_list<const char*> extensions) {
    if (!isSafeDataPath(path)) return false;
    const std::string text(path.c_str(), path.length());
    const std::size_t separator = text.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
    for (const char* extension : extensions) {
        const std::size_t length = std::strlen(extension);
        // The name must be strictly longer than the extension, so "maps/.mis" is refused for
        // ".mis".
        if (name.size() > length &&
            String(name.substr(name.size() - length).c_str()).compareNoCase(String(extension)) == 0)
            return true;
    }
    return false;
}
