#pragma once
// Writes the program's binary files: every value little-endian with no
// padding, strings as a u32 length and the bytes. A write on a stream whose
// state is not good sets fail and writes nothing; a short write sets fail and bad.

#include <cstdint>
#include <cstring>

#include "engine/file/StringFile.h"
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

    BOStream& write(const void* buffer, std::int32_t n) {
        // Values come a few bytes at a time, mostly into a text in memory:
        // they go straight to its end without a call.
        if (state_ == 0 && fileIsText_ && buffer != nullptr &&
            static_cast<StringFile*>(file_.get())->appendInPlace(buffer, n)) {
            afterWrite();
            return *this;
        }
        return writeToFile(buffer, n);
    }
    BOStream& writeString(const String& value) {
        writeUInt(value.length());
        return write(value.c_str(), static_cast<std::int32_t>(value.length()));
    }

    // Typed writers: the bytes of the encoding, little-endian.
    BOStream& writeBool(bool value) { return writeLittleEndian<1>(value ? 1 : 0); }
    BOStream& writeChar(char value) { return writeLittleEndian<1>(static_cast<std::uint8_t>(value)); }
    BOStream& writeByte(std::uint8_t value) { return writeLittleEndian<1>(value); }
    BOStream& writeSignedByte(std::int8_t value) { return writeLittleEndian<1>(static_cast<std::uint8_t>(value)); }
    BOStream& writeShort(std::int16_t value) { return writeLittleEndian<2>(static_cast<std::uint16_t>(value)); }
    BOStream& writeUShort(std::uint16_t value) { return writeLittleEndian<2>(value); }
    BOStream& writeInt(std::int32_t value) { return writeLittleEndian<4>(static_cast<std::uint32_t>(value)); }
    BOStream& writeUInt(std::uint32_t value) { return writeLittleEndian<4>(value); }
    BOStream& writeLong(std::int32_t value) { return writeInt(value); }
    BOStream& writeULong(std::uint32_t value) { return writeUInt(value); }
    BOStream& writeInt64(std::int64_t value) { return writeLittleEndian<8>(static_cast<std::uint64_t>(value)); }
    BOStream& writeUInt64(std::uint64_t value) { return writeLittleEndian<8>(value); }
    BOStream& writeFloat(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return writeLittleEndian<4>(bits);
    }
    BOStream& writeDouble(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return writeLittleEndian<8>(bits);
    }

    /// Drops the file's look-ahead.
    std::int32_t sync();
    /// Copies every byte of another file into the stream; fail when one cannot be written.
    BOStream& copyFrom(File* source);

private:
    /// write through the File, for every case the text's end cannot take.
    BOStream& writeToFile(const void* buffer, std::int32_t n);
    template <int Size>
    BOStream& writeLittleEndian(std::uint64_t bits) {
        std::uint8_t bytes[Size];
        for (int i = 0; i < Size; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        return write(bytes, Size);
    }
};
