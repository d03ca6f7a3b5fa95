#pragma once
// Helpers shared by the POSIX sources of the file layer.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/fs/Fs.h"

namespace platform::detail {

/// The folder holding a path: "." for a bare name, "/" for an entry of the root.
std::string parentFolder(const std::string& path);
/// The path's names between '/' separators, without empty names and ".",
/// each ".." taking away the name before it. A ".." with nothing before it
/// is dropped, or with refuseAboveStart answers false.
bool pathParts(const std::string& path, bool refuseAboveStart, std::vector<std::string>& parts);
EntryKind kindOf(unsigned mode);
FileStatus toStatus(const struct stat& st);

}  // namespace platform::detail
