#pragma once
// Engine strings as std::string, so test expectations print readably.

#include <string>

#include "engine/string/String.h"

namespace entitytest {

/// The text of the string up to its first NUL.
inline std::string text(const String& s) { return std::string(s.c_str()); }

}  // namespace entitytest
