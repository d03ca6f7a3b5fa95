/*
 * Reads words, numbers, lines and raw bytes from a File as text. Formatted reads pass
 * inputCheck(true), which may skip white space first; unformatted ones pass inputCheck(false),
 * which clears gcount_. Most loops peek at a byte and skip it only once it is accepted, so what
 * ends a value usually stays unread. Numbers are gathered into a character buffer by a scan and
 * then converted by numbertext. State bits are sticky: after end, fail or bad is set, further
 * reads do nothing but add fail until the state is cleared.
 */
#include "engine/stream/TIStream.h"

#include <cfloat>
#include <cstring>
#include <limits>
#include <string>

#include "engine/stream/NumberText.h"

namespace {

/// White space as the C library's "C" locale classifies it.
bool isWhite(std::int32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Base 0, meaning not yet known, takes decimal digits like base 10.
bool isDigitOf(std::int32_t c, int base) {
    if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (base == 8) return c >= '0' && c <= '7';
    return c >= '0' && c <= '9';
}

/// A String holding exactly these bytes (NUL bytes included).
String stringFromBytes(const std::string& bytes) {
    String text;
    if (!bytes.empty()) {
        text.resize(static_cast<std::uint32_t>(bytes.size()), '\0');
        std::memcpy(&text[0], bytes.data(), bytes.size());
    }
    return text;
}

}  // namespace

TIStream::TIStream() { flags_ = kSkipWhite; }

TIStream::TIStream(bool retain, File* file) { attach(retain, file); }

TIStream::TIStream(const TIStream& other) : Stream(other) {}

TIStream::TIStream(const Stream& other) : Stream(other) {}

// The file and format fields are shared or copied, but a pending line mode and the last count
// belong to the old use of this stream and start afresh.
TIStream& TIStream::operator=(const TIStream& other) {
    assign(other);
    lineMode_ = 0;
    gcount_ = 0;
    return *this;
}

// The base attach zeroes the flags, so white-space skipping must be set after it. Stream::attach
// is not virtual: a call through a Stream reference leaves skipping off.
void TIStream::attach(bool retain, File* file) {
    Stream::attach(retain, file);
    flags_ = kSkipWhite;
}

// Any bit stops the read, even end alone. Reading "12" at the very end of a file succeeds and sets
// end; the next read then adds fail. A formatted read that finds only white space before the end
// fails here as well, before its caller touches the file.
bool TIStream::inputCheck(bool formatted) {
    if (!formatted) gcount_ = 0;
    if (state_ != 0) {
        state_ |= kFail;
        return false;
    }
    if (formatted && (flags_ & kSkipWhite) != 0) {
        skipWhite();
        if (state_ != 0) {
            state_ |= kFail;
            return false;
        }
    }
    return true;
}

void TIStream::skipWhite() {
    if (!file_) return;
    std::int32_t c = file_->peek();
    while (isWhite(c)) {
        file_->skip();
        c = file_->peek();
    }
    if (c == -1) state_ |= kEnd;
}

// The count covers accepted characters only; stepBack adds the held look-ahead itself. Giving back
// two characters while a third is held moves the file three bytes. A file that cannot step back
// makes the stream bad.
void TIStream::putBack(std::int32_t count) {
    if (count > 0 && !stepBack(count)) state_ |= kBad;
}

TIStream& TIStream::readChar(char& value) {
    if (!inputCheck(true)) return *this;
    const std::int32_t c = file_->getc();
    if (c == -1) {
        // Reached when white-space skipping is off; otherwise inputCheck has already met the end
        // and set fail instead of bad. The value stays as it was.
        state_ |= kEnd | kBad;
    } else {
        value = static_cast<char>(c);
    }
    return *this;
}

// The character is only tested, not stored: the position steps back one byte, and the next read
// gives the file's own byte again. A stream with any state bit set is left alone.
TIStream& TIStream::unget(char c) {
    if (state_ != 0) return *this;
    if (static_cast<unsigned char>(c) == 0xFF || !stepBack(1)) state_ |= kFail;
    return *this;
}

// Reads a word up to white space, or up to the closing quote when it starts with one. The width,
// if set, counts a terminator: width 5 takes at most four characters and leaves the rest unread.
// It is spent by this read. An empty result, such as from a pair of quotes with nothing between,
// sets fail.
TIStream& TIStream::readString(String& value) {
    if (!inputCheck(true)) return *this;
    const std::int32_t n = width_;
    width_ = 0;
    if (n == 1) {
        state_ |= kFail;
        value = String();
        return *this;
    }
    const std::int64_t limit = n > 0 ? n - 1 : std::numeric_limits<std::int64_t>::max();
    std::string word;
    const bool quoted = file_->peek() == '"';
    if (quoted) file_->skip();
    while (static_cast<std::int64_t>(word.size()) < limit) {
        const std::int32_t c = file_->peek();
        if (c == -1) {
            state_ |= kEnd;
            break;
        }
        // Skipped before the test, so the white space or closing quote that ends the word is
        // consumed with it.
        file_->skip();
        if (quoted ? c == '"' : isWhite(c)) break;
        word += static_cast<char>(c);
    }
    if (word.empty()) state_ |= kFail;
    value = stringFromBytes(word);
    return *this;
}

// Case does not matter. Any other word is consumed and leaves value unchanged without setting
// fail; fail comes only from readString.
TIStream& TIStream::readBool(bool& value) {
    String word;
    readString(word);
    word.toUpper();
    if (word == "TRUE") {
        value = true;
    } else if (word == "FALSE") {
        value = false;
    }
    return *this;
}

// Collects an integer's characters and answers the base to convert them in. Without a base flag
// the prefix decides: "0x1F" gives 16, "017" gives 8, and "17" leaves 0, which parseInteger takes
// as 10.
int TIStream::scanInteger(char* buffer) {
    int base = 0;
    if ((flags_ & kDecimal) != 0) {
        base = 10;
    } else if ((flags_ & kHexadecimal) != 0) {
        base = 16;
    } else if ((flags_ & kOctal) != 0) {
        base = 8;
    }
    buffer[0] = '\0';
    if (!inputCheck(true)) return base;

    constexpr std::int32_t kMaxCharacters = kIntegerBufferSize - 1;
    std::int32_t count = 0;
    std::int32_t signLength = 0;
    bool sawDigit = false;
    bool sawHexMarker = false;
    for (;;) {
        const std::int32_t c = file_->peek();
        if (c == -1) {
            state_ |= kEnd;
            break;
        }
        // True just behind a first digit 0, with or without a sign: in "-0x1F" signLength is 1, so
        // the 'x' is judged at count 2.
        const bool afterLeadingZero = count == signLength + 1 && buffer[signLength] == '0';
        bool accept = false;
        if ((c == '+' || c == '-') && count == 0) {
            accept = true;
            signLength = 1;
        } else if (afterLeadingZero && !sawHexMarker && (c == 'x' || c == 'X') && (base == 0 || base == 16)) {
            base = 16;
            sawHexMarker = true;
            accept = true;
        } else {
            if (afterLeadingZero && base == 0) base = 8;
            if (isDigitOf(c, base)) {
                accept = true;
                sawDigit = true;
            }
        }
        if (!accept) break;
        // Tested only after the character is accepted, so a number that exactly fills the buffer
        // is still good if something else follows it.
        if (count == kMaxCharacters) {
            // The number goes on past what the buffer holds: refuse it rather than split it.
            state_ |= kFail;
            break;
        }
        buffer[count++] = static_cast<char>(c);
        file_->skip();
    }
    if (!sawDigit) {
        state_ |= kFail;
        putBack(count);
        count = 0;
    } else if (count > 0 && (buffer[count - 1] == 'x' || buffer[count - 1] == 'X')) {
        // "0x" without a hexadecimal digit is the number 0; the 'x' stays unread.
        putBack(1);
        --count;
        // The 'x' is unread again, so the stream no longer stands at its end.
        state_ &= ~kEnd;
    }
    buffer[count] = '\0';
    return base;
}

// Collects a decimal number's characters, at most size - 1, and answers how many the buffer holds.
// A sign is taken only at the start or right after the exponent letter, a point only once and
// before the exponent, and the letter only after a mantissa digit.
std::int32_t TIStream::scanNumber(char* buffer, std::int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    if (!inputCheck(true)) return 0;

    std::int32_t count = 0;
    std::int32_t mantissaDigits = 0;
    std::int32_t exponentAt = -1;
    std::int32_t exponentDigits = 0;
    bool sawPoint = false;
    while (count < size - 1) {
        const std::int32_t c = file_->peek();
        if (c == -1) {
            state_ |= kEnd;
            break;
        }
        bool accept = false;
        if (c == '+' || c == '-') {
            accept = count == 0 || (exponentAt >= 0 && count == exponentAt + 1);
        } else if (c == '.') {
            accept = !sawPoint && exponentAt < 0;
            sawPoint = sawPoint || accept;
        } else if (c == 'e' || c == 'E') {
            accept = exponentAt < 0 && mantissaDigits > 0;
            if (accept) exponentAt = count;
        } else if (c >= '0' && c <= '9') {
            accept = true;
            if (exponentAt >= 0) {
                ++exponentDigits;
            } else {
                ++mantissaDigits;
            }
        }
        if (!accept) break;
        buffer[count++] = static_cast<char>(c);
        file_->skip();
    }
    // Taken before an unfinished exponent shrinks count. A full buffer counts as failure because
    // the loop ended without looking whether the number goes on.
    const bool atLimit = count == size - 1;
    if (exponentAt >= 0 && exponentDigits == 0) {
        // "2e" or "2e+" is the number 2 followed by other text.
        putBack(count - exponentAt);
        // For "2e+" count is 3 and exponentAt 1: two characters go back and one remains.
        count = exponentAt;
        state_ &= ~kEnd;
    }
    buffer[count] = '\0';
    if (mantissaDigits == 0) {
        state_ |= kFail;
        putBack(count);
    }
    if (atLimit) state_ |= kFail;
    return count;
}

// Works in 64 bits so that a value outside the target type is seen before narrowing, then clamps
// it and sets fail. "40000" read as a short gives 32767, and "-1" read as unsigned gives 0, both
// with fail.
std::int64_t TIStream::readInteger(std::int64_t minimum, std::int64_t maximum) {
    char buffer[kIntegerBufferSize];
    const int base = scanInteger(buffer);
    const std::int64_t value = numbertext::parseInteger(buffer, base);
    if (value < minimum) {
        state_ |= kFail;
        return minimum;
    }
    if (value > maximum) {
        state_ |= kFail;
        return maximum;
    }
    return value;
}

TIStream& TIStream::readInt(std::int32_t& value) {
    value = static_cast<std::int32_t>(readInteger(INT32_MIN, INT32_MAX));
    return *this;
}

TIStream& TIStream::readLong(std::int32_t& value) { return readInt(value); }

TIStream& TIStream::readShort(std::int16_t& value) {
    value = static_cast<std::int16_t>(readInteger(INT16_MIN, INT16_MAX));
    return *this;
}

TIStream& TIStream::readUShort(std::uint16_t& value) {
    value = static_cast<std::uint16_t>(readInteger(0, UINT16_MAX));
    return *this;
}

TIStream& TIStream::readUInt(std::uint32_t& value) {
    value = static_cast<std::uint32_t>(readInteger(0, UINT32_MAX));
    return *this;
}

TIStream& TIStream::readULong(std::uint32_t& value) { return readUInt(value); }

TIStream& TIStream::readFloat(float& value) {
    char buffer[kNumberBufferSize];
    if (scanNumber(buffer, kNumberBufferSize) == 0) return *this;
    // Clamped while still a double, since converting a value beyond float's range is undefined.
    // Clamping does not set fail: "1e39" becomes FLT_MAX, and "1e-50" becomes FLT_MIN rather than
    // zero.
    double d = numbertext::parseDouble(buffer);
    if (d > FLT_MAX) {
        d = FLT_MAX;
    } else if (d < -FLT_MAX) {
        d = -FLT_MAX;
    } else if (d > 0.0 && d < FLT_MIN) {
        d = FLT_MIN;
    } else if (d < 0.0 && d > -FLT_MIN) {
        d = -FLT_MIN;
    }
    value = static_cast<float>(d);
    return *this;
}

TIStream& TIStream::readDouble(double& value) {
    char buffer[kNumberBufferSize];
    if (scanNumber(buffer, kNumberBufferSize) == 0) return *this;
    value = numbertext::parseDouble(buffer);
    return *this;
}

// Reads up to the delimiter. It is consumed only when lineMode_ is set, which holds for one call,
// even a failing one; otherwise it stays unread and the next call would stop at it again.
TIStream& TIStream::getLine(char* buffer, std::uint32_t size, int delimiter) {
    const bool consumeDelimiter = lineMode_ != 0;
    lineMode_ = 0;
    if (buffer != nullptr && size != 0) buffer[0] = '\0';
    if (!inputCheck(false)) return *this;
    const std::uint32_t capacity = buffer != nullptr && size != 0 ? size - 1 : 0;
    std::uint32_t stored = 0;
    bool foundDelimiter = false;
    for (;;) {
        const std::int32_t c = file_->peek();
        if (c == -1) {
            state_ |= kEnd;
            break;
        }
        // The mask lets a delimiter passed as a negative char match the file's byte value; -1
        // means no delimiter. This test precedes the capacity test, so with size 4 the line "abc"
        // still finds its delimiter.
        if (c == (delimiter & 0xFF) && delimiter != -1) {
            foundDelimiter = true;
            break;
        }
        if (stored == capacity) break;
        buffer[stored++] = static_cast<char>(c);
        file_->skip();
    }
    std::int32_t taken = static_cast<std::int32_t>(stored);
    if (foundDelimiter && consumeDelimiter) {
        file_->skip();
        // For "ab\r\n" the buffer gets "ab" and the count is 3: two characters and the delimiter,
        // without the dropped '\r'.
        if (stored > 0 && buffer[stored - 1] == '\r') --stored;
        taken = static_cast<std::int32_t>(stored) + 1;
    }
    if (buffer != nullptr && size != 0) buffer[stored] = '\0';
    gcount_ = taken;
    // A last line without a delimiter succeeds with end set; only an end with nothing taken is a
    // failure.
    if ((state_ & kEnd) != 0 && taken == 0) state_ |= kFail;
    return *this;
}

// Answers -1 at the end without setting any bit, unlike get.
std::int32_t TIStream::peek() {
    if (!inputCheck(false)) return -1;
    return file_->peek();
}

std::int32_t TIStream::get() {
    if (!inputCheck(false)) return -1;
    const std::int32_t c = file_->getc();
    if (c == -1) {
        state_ |= kEnd | kFail;
    } else {
        gcount_ = 1;
    }
    return c;
}

TIStream& TIStream::get(char& value) {
    const std::int32_t c = get();
    if (c != -1) value = static_cast<char>(c);
    return *this;
}

TIStream& TIStream::read(void* buffer, std::int32_t n) {
    if (!inputCheck(false)) return *this;
    if (n < 0 || (buffer == nullptr && n != 0)) {
        state_ |= kFail;
        return *this;
    }
    gcount_ = file_->readBytes(buffer, n);
    // A short read still leaves its bytes in the buffer, and gcount_ tells how many are valid.
    if (gcount_ < n) state_ |= kEnd | kFail;
    return *this;
}

TIStream& TIStream::copyTo(File* target, int delimiter) {
    if (!inputCheck(false)) return *this;
    if (target == nullptr) {
        state_ |= kFail;
        return *this;
    }
    for (;;) {
        const std::int32_t c = file_->peek();
        if (c == -1) {
            state_ |= kEnd;
            break;
        }
        if (delimiter != -1 && c == (delimiter & 0xFF)) break;
        // The byte is skipped only after the target took it, so a refused byte, like the
        // delimiter, stays unread.
        if (target->putc(c) != 0) {
            state_ |= kFail;
            break;
        }
        file_->skip();
        ++gcount_;
    }
    return *this;
}

// Moves the file back over a held look-ahead so that code using the file directly starts at the
// stream's position. A refusal is answered as -1 and leaves the state alone.
std::int32_t TIStream::sync() {
    if (!file_) return 0;
    return returnLookAhead() ? 0 : -1;
}

// Passing false hands over the new file's only reference, so the stream's release frees it.
TIStringStream::TIStringStream(const String& text) { attach(false, new StringFile(text)); }

// Each character is read formatted, so with skipping on, white space between the input's
// characters is ignored. On a mismatch only the differing character goes back; those already
// matched stay consumed.
TIStream& operator>>(TIStream& in, const ExpectText& expected) {
    for (const char* c = expected.text(); *c != '\0'; ++c) {
        char got = 0;
        if (!in.readChar(got).good()) return in;
        if (got != *c) {
            // Must come before fail is set, because unget does nothing once a state bit is there.
            in.unget(got);
            in.setState(Stream::kFail);
            return in;
        }
    }
    return in;
}
