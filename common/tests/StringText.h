#pragma once
// The engine's strings as standard ones, for the tests' comparisons.

#include <string>

#include "engine/string/String.h"

namespace commontest {

inline std::string str(const String& s) { return std::string(s.c_str(), s.length()); }

}  // namespace commontest
