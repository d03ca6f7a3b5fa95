/*
 * Reads and writes the tag and version text at the head of a binary file. A read first tries to
 * parse the bytes where they lie in memory; if that declines, having consumed nothing, the same
 * header is read byte by byte. Both ways hand the digits to one parser, and they must consume the
 * same bytes for the same input, since the caller's body follows directly. Writing checks the
 * whole header before its first byte goes out.
 */
#include "engine/stream/StreamHeader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

/// Leading white space, a sign and decimal digits, stopping at anything else.
std::int32_t versionFromText(const char* text, std::int32_t length) {
    std::int32_t at = 0;
    while (at < length && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    // The comparison reads the sign and the increment then steps past it, so "-12" gives -12 and
    // "+7" gives 7.
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::int32_t value = 0;
    // At most three digits fit before the NUL, so this cannot overflow.
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

}  // namespace

bool StreamHeader::readInMemory(BIStream& in) {
    std::int32_t available = 0;
    const std::uint8_t* at = in.bytesInMemory(available);
    if (at == nullptr) return false;
    const auto* tagEnd = static_cast<const std::uint8_t*>(
        std::memchr(at, 0, static_cast<std::size_t>(std::min(available, kMaxTagBytes))));
    if (tagEnd == nullptr) return false;
    const auto tagLength = static_cast<std::int32_t>(tagEnd - at);
    // An empty tag ends the header at once: only its NUL is consumed and no version is looked for,
    // just as in readPlain.
    if (tagLength == 0) {
        in.skipInMemory(1, 1);
        return true;
    }
    const std::uint8_t* digits = tagEnd + 1;
    const std::int32_t digitsAvailable = available - tagLength - 1;
    const auto* versionEnd = static_cast<const std::uint8_t*>(
        std::memchr(digits, 0, static_cast<std::size_t>(std::min(digitsAvailable, kMaxVersionBytes))));
    // A version without its NUL in reach is read the plain way, which knows every short case.
    if (versionEnd == nullptr) return false;
    tag = String(reinterpret_cast<const char*>(at), static_cast<std::uint32_t>(tagLength));
    const auto digitCount = static_cast<std::int32_t>(versionEnd - digits);
    version = versionFromText(reinterpret_cast<const char*>(digits), digitCount);
    // Both NULs are consumed too: for "<zar>" version 4 that is 5 + 1 + 1 + 1 = 8 bytes.
    in.skipInMemory(tagLength + 1 + digitCount + 1, 1);
    return true;
}

void StreamHeader::read(BIStream& in) {
    tag = String();
    version = 0;
    if (readInMemory(in)) return;
    readPlain(in);
}

void StreamHeader::readPlain(BIStream& in) {
    tag = String();
    version = 0;
    char bytes[kMaxTagBytes];
    std::int32_t tagLength = -1;
    for (std::int32_t i = 0; i < kMaxTagBytes; ++i) {
        // Cleared on each turn, so a read that stores nothing ends the loop as a NUL would.
        char c = 0;
        in.readChar(c);
        if (c == '\0') {
            tagLength = i;
            break;
        }
        bytes[i] = c;
    }
    // Here -1 means no NUL within the limit and 0 an empty tag; neither goes on to a version.
    if (tagLength <= 0) return;
    tag = String(bytes, static_cast<std::uint32_t>(tagLength));

    char digits[kMaxVersionBytes];
    for (std::int32_t i = 0; i < kMaxVersionBytes; ++i) {
        char c = 0;
        in.readChar(c);
        if (c == '\0') {
            version = versionFromText(digits, i);
            return;
        }
        digits[i] = c;
    }
}

void StreamHeader::write(BOStream& out) const {
    char digits[16];
    const auto converted = std::to_chars(digits, digits + sizeof digits, version);
    const auto digitCount = static_cast<std::int32_t>(converted.ptr - digits);
    const auto tagLength = static_cast<std::int32_t>(tag.length());
    const bool tagReadable = tagLength > 0 && tagLength < kMaxTagBytes &&
                             std::memchr(tag.c_str(), '\0', static_cast<std::size_t>(tagLength)) == nullptr;
    // The digit count includes a minus sign: 999 and -99 pass, 1000 and -100 are refused.
    if (!tagReadable || digitCount >= kMaxVersionBytes) {
        out.setState(Stream::kFail);
        return;
    }
    const char nul = '\0';
    out.write(tag.c_str(), tagLength);
    out.write(&nul, 1);
    out.write(digits, digitCount);
    out.write(&nul, 1);
}
