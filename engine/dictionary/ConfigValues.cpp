/*
 * Each reader pulls its pieces from a text stream into locals, tests the stream for failure once
 * at the end, and only then assigns the target, so a half-read value never reaches the caller.
 */
#include "engine/dictionary/ConfigValues.h"

#include <cstdint>

#include "engine/stream/TIStream.h"

namespace configvalues {

bool readInteger3(const String& value, Integer3& target) {
    TIStringStream in(value);
    std::int32_t x = 0, y = 0, z = 0;
    in >> ExpectText("Integer3") >> ExpectText("(");
    in.readInt(x);
    in >> ExpectText(",");
    in.readInt(y);
    in >> ExpectText(",");
    in.readInt(z);
    in >> ExpectText(")");
    if (in.failed()) return false;
    target = Integer3(x, y, z);
    return true;
}

bool readPoint(const String& value, Point& target) {
    TIStringStream in(value);
    std::int32_t x = 0, y = 0;
    in >> ExpectText("Point") >> ExpectText("(");
    in.readInt(x);
    in >> ExpectText(",");
    in.readInt(y);
    in >> ExpectText(")");
    if (in.failed()) return false;
    target = Point(x, y);
    return true;
}

bool readName(const String& value, String& target) {
    TIStringStream in(value);
    String word;
    in.readString(word);
    // The length test also refuses a word that was read without failure but is empty.
    if (in.failed() || word.length() == 0) return false;
    target = word;
    return true;
}

}  // namespace configvalues
