#pragma once
// Typed values of the import configurations (sprite and tile renders): the
// text of one Dictionary value read as a text stream, so white space before
// each character, number and word is skipped. The type word and punctuation
// must match exactly; text after the closing ")" is not examined. A value
// that cannot be read leaves the target as it was.

#include "engine/image/Rect.h"
#include "engine/math/Integer3.h"
#include "engine/string/String.h"

namespace configvalues {

/// "Integer3(x, y, z)".
bool readInteger3(const String& value, Integer3& target);
/// "Point(x, y)".
bool readPoint(const String& value, Point& target);
/// One word up to white space, or a text in double quotes; an empty value fails.
bool readName(const String& value, String& target);

}  // namespace configvalues
