// The parts of the file layer that do not touch the host: patterns, name
// order and drive path spelling.

#include "platform/fs/Fs.h"

#include <algorithm>

namespace platform {
namespace {

unsigned char upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// '*' and '?' wildcards, letter case ignored. The last '*' seen is retried
// one character further on each mismatch, which keeps the match linear in
// practice and never recursive.
bool wildcardMatch(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starPattern = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool matchesPattern(const std::string& name, const std::string& pattern) {
    if (pattern.empty()) return true;
    if (wildcardMatch(name, pattern)) return true;
    // "x.*" also names "x" without an extension, so "*.*" names everything.
    const std::size_t len = pattern.size();
    if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*') {
        return wildcardMatch(name, pattern.substr(0, len - 2));
    }
    return false;
}

bool lessByName(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ua = upper(a[i]);
        const unsigned char ub = upper(b[i]);
        if (ua != ub) return ua < ub;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool splitDrivePath(const std::string& path, char& letter, std::string& rest) {
    std::size_t at = 0;
    if (!path.empty() && path[0] == '/') at = 1;
    if (path.size() < at + 2 || !isLetter(path[at]) || path[at + 1] != ':') return false;
    letter = static_cast<char>(upper(path[at]));
    std::size_t restStart = at + 2;
    while (restStart < path.size() && path[restStart] == '/') ++restStart;
    rest = path.substr(restStart);
    return true;
}

}  // namespace platform
