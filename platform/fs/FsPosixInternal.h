#pragma once
// Helpers shared by the POSIX sources of the file layer.

#include <sys/stat.h>

#include <string>

#include "platform/fs/Fs.h"

namespace platform::detail {

/// The folder holding a path: "." for a bare name, "/" for an entry of the root.
std::string parentFolder(const std::string& path);
EntryKind kindOf(unsigned mode);
FileStatus toStatus(const struct stat& st);

}  // namespace platform::detail
