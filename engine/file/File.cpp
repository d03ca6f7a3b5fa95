/*
 * Supplies what concrete files share: refusing defaults, seeks expressed through seek, tell and
 * size, and byte access through a one-byte look-ahead. A held byte has already been read from the
 * file, so the file stands one byte further than the caller has consumed. Since -1 means both
 * "none held" and "no byte came", the end of the file is never remembered.
 */
#include "engine/file/File.h"

#include <cstdarg>

File::~File() { lookAhead_ = -1; }

String File::className() const { return String("File"); }

std::int32_t File::seek(std::int32_t) { return -1; }

std::int32_t File::seekRelative(std::int32_t delta) {
    // Added in 64 bits so that the range check sees the true sum.
    const std::int64_t target = static_cast<std::int64_t>(tell()) + delta;
    if (target < 0 || target > INT32_MAX) return -1;
    return seek(static_cast<std::int32_t>(target));
}

std::int32_t File::seekFromEnd(std::int32_t delta) {
    const std::int64_t target = static_cast<std::int64_t>(size()) + delta;
    if (target < 0 || target > INT32_MAX) return -1;
    return seek(static_cast<std::int32_t>(target));
}

std::int32_t File::flush() { return 0; }

const std::uint8_t* File::memoryBlock(std::int32_t&) { return nullptr; }

std::int32_t File::fetchByte() {
    lookAhead_ = -1;
    unsigned char byte = 0;
    if (read(&byte, 1) != 1) return -1;
    return byte;
}

std::int32_t File::getc() {
    if (lookAhead_ != -1) {
        const std::int32_t c = lookAhead_;
        lookAhead_ = -1;
        return c;
    }
    return fetchByte();
}

std::int32_t File::peek() {
    // At the end this stores -1, so the next peek reads again and can find bytes added since.
    if (lookAhead_ == -1) lookAhead_ = fetchByte();
    return lookAhead_;
}

void File::skip() {
    if (lookAhead_ != -1) {
        lookAhead_ = -1;
        return;
    }
    fetchByte();
}

std::int32_t File::next() {
    // With A held and B following, B is answered; with nothing held, the first fetch consumes the
    // current byte.
    if (lookAhead_ == -1) fetchByte();
    lookAhead_ = fetchByte();
    return lookAhead_;
}

std::int32_t File::putc(int c) {
    lookAhead_ = -1;
    // Lets an end answer from getc be passed straight in: nothing is written and it counts as
    // success.
    if (c == -1) return 0;
    const unsigned char byte = static_cast<unsigned char>(c);
    return write(&byte, 1) == 1 ? 0 : -1;
}

std::int32_t File::readBytes(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::int32_t delivered = 0;
    if (lookAhead_ != -1) {
        // The held byte precedes what read delivers next: for a count of 4, it comes first and
        // read is asked for 3.
        out[0] = static_cast<unsigned char>(lookAhead_);
        lookAhead_ = -1;
        delivered = 1;
    }
    if (delivered < count) {
        const std::int32_t got = read(out + delivered, count - delivered);
        if (got > 0) delivered += got;
    }
    return delivered;
}

std::int32_t File::printf(const char* format, ...) {
    // The engine's formatter: the same text whatever the process locale; it
    // keeps the first 2047 characters of a longer text.
    String text;
    va_list arguments;
    va_start(arguments, format);
    String::vformat(text, format, arguments);
    va_end(arguments);
    return write(text.c_str(), static_cast<std::int32_t>(text.length()));
}
