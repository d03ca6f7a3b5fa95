#pragma once
// A look at a string's representation for the string tests.

#include "engine/string/String.h"

namespace stringtest {

/// Whether the string uses the one static empty representation.
inline bool isSharedEmpty(const String& s) { return s.c_str() == String::emptyRep.text; }

}  // namespace stringtest
