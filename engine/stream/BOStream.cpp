#include "engine/stream/BOStream.h"

#include <cstring>

BOStream::BOStream() = default;

BOStream::BOStream(bool retain, File* file) { attach(retain, file); }

BOStream::BOStream(const BOStream& other) : Stream(other) {}

BOStream::BOStream(const Stream& other) : Stream(other) {}

BOStream& BOStream::operator=(const BOStream& other) {
    assign(other);
    return *this;
}

BOStream& BOStream::write(const void* buffer, std::int32_t n) {
    if (!writeCheck()) return *this;
    if (n < 0 || (buffer == nullptr && n != 0)) {
        state_ |= kFail;
        return *this;
    }
    if (file_->write(buffer, n) != n) state_ |= kFail | kBad;
    afterWrite();
    return *this;
}

BOStream& BOStream::writeString(const String& value) {
    writeUInt(value.length());
    return write(value.c_str(), static_cast<std::int32_t>(value.length()));
}

BOStream& BOStream::writeLittleEndian(std::uint64_t bits, int size) {
    std::uint8_t bytes[8];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return write(bytes, size);
}

BOStream& BOStream::writeBool(bool value) { return writeLittleEndian(value ? 1 : 0, 1); }
BOStream& BOStream::writeChar(char value) { return writeLittleEndian(static_cast<std::uint8_t>(value), 1); }
BOStream& BOStream::writeByte(std::uint8_t value) { return writeLittleEndian(value, 1); }
BOStream& BOStream::writeSignedByte(std::int8_t value) {
    return writeLittleEndian(static_cast<std::uint8_t>(value), 1);
}
BOStream& BOStream::writeShort(std::int16_t value) { return writeLittleEndian(static_cast<std::uint16_t>(value), 2); }
BOStream& BOStream::writeUShort(std::uint16_t value) { return writeLittleEndian(value, 2); }
BOStream& BOStream::writeInt(std::int32_t value) { return writeLittleEndian(static_cast<std::uint32_t>(value), 4); }
BOStream& BOStream::writeUInt(std::uint32_t value) { return writeLittleEndian(value, 4); }
BOStream& BOStream::writeInt64(std::int64_t value) { return writeLittleEndian(static_cast<std::uint64_t>(value), 8); }
BOStream& BOStream::writeUInt64(std::uint64_t value) { return writeLittleEndian(value, 8); }

BOStream& BOStream::writeFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeLittleEndian(bits, 4);
}

BOStream& BOStream::writeDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeLittleEndian(bits, 8);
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
