// Typed readers: a value text parsed by a text stream, the default when the
// key is missing, empty or unreadable.

#include "engine/dictionary/Dictionary.h"
#include "engine/image/Color.h"
#include "engine/image/ColorText.h"
#include "engine/stream/TIStream.h"

void Dictionary::readString(const String& key, String& field, const String& fallback) const {
    const String value = Find(key);
    field = value.empty() ? fallback : value;
}

void Dictionary::readBool(const String& key, bool& field, bool fallback) const {
    const String value = Find(key);
    TIStringStream in(value);
    bool read = field;
    in.readBool(read);
    // Any word other than true or false keeps the field; no word gives the default.
    field = in.failed() ? fallback : read;
}

void Dictionary::readInt(const String& key, std::int32_t& field, std::int32_t fallback) const {
    TIStringStream in(Find(key));
    std::int32_t read = 0;
    in.readInt(read);
    field = in.failed() ? fallback : read;
}

void Dictionary::readFloat(const String& key, float& field, float fallback) const {
    TIStringStream in(Find(key));
    float read = 0.0f;
    in.readFloat(read);
    field = in.failed() ? fallback : read;
}

void Dictionary::readColorVector(const String& key, ColorVector& field, const ColorVector& fallback) const {
    TIStringStream in(Find(key));
    ColorVector read;
    ::readColorVector(in, read);
    field = in.failed() ? fallback : read;
}
