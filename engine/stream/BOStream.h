#pragma once
// Writes the program's binary files: every value little-endian with no
// padding, strings as a u32 length and the bytes. A write on a stream whose
// state is not good sets fail and writes nothing; a short write sets fail and bad.

#include <cstdint>

#include "engine/stream/Stream.h"
#include "engine/string/String.h"

class BOStream : public virtual Stream {
public:
    /// No file; state bad.
    BOStream();
    BOStream(bool retain, File* file);
    BOStream(const BOStream& other);
    /// Shares another stream's file, state and format fields.
    explicit BOStream(const Stream& other);
    BOStream& operator=(const BOStream& other);
    ~BOStream() override = default;

    BOStream& write(const void* buffer, std::int32_t n);
    BOStream& writeString(const String& value);

    // Typed writers: the bytes of the encoding, little-endian.
    BOStream& writeBool(bool value);
    BOStream& writeChar(char value);
    BOStream& writeByte(std::uint8_t value);
    BOStream& writeSignedByte(std::int8_t value);
    BOStream& writeShort(std::int16_t value);
    BOStream& writeUShort(std::uint16_t value);
    BOStream& writeInt(std::int32_t value);
    BOStream& writeUInt(std::uint32_t value);
    BOStream& writeLong(std::int32_t value) { return writeInt(value); }
    BOStream& writeULong(std::uint32_t value) { return writeUInt(value); }
    BOStream& writeInt64(std::int64_t value);
    BOStream& writeUInt64(std::uint64_t value);
    BOStream& writeFloat(float value);
    BOStream& writeDouble(double value);

    /// Drops the file's look-ahead.
    std::int32_t sync();
    /// Copies every byte of another file into the stream; fail when one cannot be written.
    BOStream& copyFrom(File* source);

private:
    BOStream& writeLittleEndian(std::uint64_t bits, int size);
};
