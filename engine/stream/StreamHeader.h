#pragma once
// The tag and version every binary file begins with: the tag's bytes, a NUL,
// the version in decimal ASCII, a NUL ("<zar>" version 4 is the 8 bytes
// '<' 'z' 'a' 'r' '>' 0 '4' 0). The header does not judge what it read: each
// reader compares the tag and checks the version range itself.

#include <cstdint>

#include "engine/string/String.h"

class BIStream;
class BOStream;

class StreamHeader {
public:
    /// A tag is at most this many bytes long including its NUL.
    static constexpr std::int32_t kMaxTagBytes = 500;
    /// A version text is at most this many bytes long including its NUL.
    static constexpr std::int32_t kMaxVersionBytes = 4;

    StreamHeader() = default;
    StreamHeader(const String& tag, std::int32_t version) : tag(tag), version(version) {}

    /// Tag empty and version 0 unless a NUL ends the tag within 500 bytes;
    /// version 0 unless a NUL ends its text within 4 bytes. A failed byte read
    /// counts as a NUL.
    void read(BIStream& in);
    /// read, one byte at a time; read takes a file held in memory in place.
    void readPlain(BIStream& in);
    /// Writes the header. A header that could not be read back (an empty tag,
    /// one with a NUL or too long, a version text over three characters) sets
    /// fail and writes nothing.
    void write(BOStream& out) const;

    String tag;
    std::int32_t version = 0;

private:
    /// read over bytes in memory; false, with nothing consumed, where only the plain read applies.
    bool readInMemory(BIStream& in);
};
