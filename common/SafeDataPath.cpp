#include "common/SafeDataPath.h"

#include <string>

bool isSafeDataPath(const String& path) {
    const std::string text(path.c_str(), path.length());
    if (text.empty() || text.front() == '/' || text.front() == '\\' || text.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}
