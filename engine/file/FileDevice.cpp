/*
 * Provides the listing container, the refusing defaults that a device overrides for what it
 * supports, and the path spelling. In a listing, names and infos grow together, so one index fits
 * both; folders is a separate list with its own indices.
 */
#include "engine/file/FileDevice.h"

void FolderListing::add(const String& name, const FileInfo& info) {
    names.push_back(name);
    infos.push_back(info);
    if (info.isFolder()) folders.push_back(name);
}

void FolderListing::clear() {
    names.clear();
    infos.clear();
    folders.clear();
}

String FileDevice::className() const { return String("FileDevice"); }

File* FileDevice::open(const String&, std::int32_t) { return nullptr; }
bool FileDevice::remove(const String&) { return false; }
bool FileDevice::stat(const String&, FileInfo&) { return false; }
bool FileDevice::makeFolder(const String&) { return false; }
bool FileDevice::removeFolder(const String&) { return false; }

std::int32_t FileDevice::removeStaleSaves(const String&) { return 0; }

bool FileDevice::mayWrite(const String&) { return false; }
bool FileDevice::getFolder(const String&, FolderListing&, const String&) { return false; }
bool FileDevice::fullPath(const String&, String&, bool) { return false; }
bool FileDevice::exists(const String&) { return false; }

String normaliseEnginePath(const String& path) {
    const std::uint32_t length = path.length();
    String out;
    // One more than the input, for the slash a drive path gains.
    out.reserve(length + 1);
    std::uint32_t from = 0;
    if (length >= 2 && path[1] == ':') {
        out += '/';
    } else if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
        out += "\\\\";
        // Skips the pair already copied, which the loop would turn into slashes: "\\srv\x" becomes
        // "\\srv/x".
        from = 2;
    }
    for (std::uint32_t i = from; i < length; ++i) out += path[i] == '\\' ? '/' : path[i];
    return out;
}
