#pragma once
// What the campaign's sources share.

#include "engine/filemanager/FileManager.h"
#include "engine/string/String.h"

namespace campaigninternal {

/// Names and tags of the campaign match without regard to case.
inline bool sameNoCase(const String& a, const String& b) { return a.compareNoCase(b) == 0; }

/// The campaign's working files live here between missions and in saved games.
constexpr const char* kTemporaryFolder = "/c:/$$current$$/";

/// The named file in the temporary folder.
inline String temporaryFile(const String& name, const String& extension) {
    return FileManager::makePath(String(kTemporaryFolder), name, extension);
}

}  // namespace campaigninternal
