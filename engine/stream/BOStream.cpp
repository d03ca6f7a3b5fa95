/*
 * Holds the writes that cannot simply be appended to a text in memory, plus whole-file copying,
 * with failures recorded in the shared state bits.
 */
#include "engine/stream/BOStream.h"

BOStream::BOStream() = default;

BOStream::BOStream(bool retain, File* file) { attach(retain, file); }

BOStream::BOStream(const BOStream& other) : Stream(other) {}

BOStream::BOStream(const Stream& other) : Stream(other) {}

BOStream& BOStream::operator=(const BOStream& other) {
    assign(other);
    return *this;
}

BOStream& BOStream::writeToFile(const void* buffer, std::int32_t n) {
    if (!writeCheck()) return *this;
    // A null buffer is accepted with a count of 0, which writes nothing and is no error.
    if (n < 0 || (buffer == nullptr && n != 0)) {
        state_ |= kFail;
        return *this;
    }
    // Bad is added because part of the data may already be in the file.
    if (file_->write(buffer, n) != n) state_ |= kFail | kBad;
    afterWrite();
    return *this;
}

std::int32_t BOStream::sync() {
    dropLookAhead();
    return 0;
}

BOStream& BOStream::copyFrom(File* source) {
    if (!writeCheck()) return *this;
    if (source == nullptr) {
        state_ |= kFail;
        return *this;
    }
    if (!copyBytes(*source, *file_)) state_ |= kFail;
    afterWrite();
    return *this;
}
