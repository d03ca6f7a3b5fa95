#pragma once
// What the campaign's sources share.

#include "engine/string/String.h"

namespace campaigninternal {

/// Names and tags of the campaign match without regard to case.
inline bool sameNoCase(const String& a, const String& b) { return a.compareNoCase(b) == 0; }

/// The campaign's working files live here between missions and in saved games.
constexpr const char* kTemporaryFolder = "/c:/$$current$$/";

}  // namespace campaigninternal
