#pragma once
// Reads the program's binary files: every value little-endian with no padding,
// strings as a u32 length and that many bytes. A read on a stream whose state
// is not good sets fail and does nothing; typed reads then store 0 and
// readString an empty text, so a reader tests failed() after a group of reads.

#include <cstdint>

#include "engine/stream/Stream.h"
#include "engine/string/String.h"

class BIStream : public virtual Stream {
public:
    /// The longest string readString accepts; a longer length is corrupt data.
    static constexpr std::uint32_t kMaxStringLength = 16u * 1024u * 1024u;

    /// No file; state bad.
    BIStream();
    BIStream(bool retain, File* file);
    BIStream(const BIStream& other);
    /// Shares another stream's file, state and format fields.
    explicit BIStream(const Stream& other);
    BIStream& operator=(const BIStream& other);
    ~BIStream() override = default;

    /// Takes the file as Stream::attach does, with skip-white set as for a new input stream.
    void attach(bool retain, File* file);
    /// As a new stream over the file it has, at its start: what attach and
    /// seek(0) leave, without taking the file again.
    void restart();

    /// Bytes the last read delivered.
    std::int32_t gcount() const { return gcount_; }

    /// Reads n bytes; fewer sets end and fail.
    BIStream& read(void* buffer, std::uint32_t n);

    BIStream& readBool(bool& value);
    BIStream& readChar(char& value);
    BIStream& readByte(std::uint8_t& value);
    BIStream& readSignedByte(std::int8_t& value);
    BIStream& readShort(std::int16_t& value);
    BIStream& readUShort(std::uint16_t& value);
    BIStream& readInt(std::int32_t& value);
    BIStream& readUInt(std::uint32_t& value);
    /// The format's long is 32 bits.
    BIStream& readLong(std::int32_t& value);
    BIStream& readULong(std::uint32_t& value);
    BIStream& readInt64(std::int64_t& value);
    BIStream& readUInt64(std::uint64_t& value);
    BIStream& readFloat(float& value);
    BIStream& readDouble(double& value);
    /// A u32 length, then the bytes. A length above kMaxStringLength sets fail
    /// and keeps the target; one beyond the bytes left sets end and fail and
    /// stores an empty text, without allocating either way.
    BIStream& readString(String& value);

    /// The next byte without consuming it, or -1 (also when the stream is not good).
    std::int32_t peek();
    /// Returns a held look-ahead byte to the file; answers 0, or -1 when the file cannot step back.
    std::int32_t sync();
    /// Copies the remaining bytes into another file; fail when one cannot be written.
    BIStream& copyTo(File* target);

    /// The bytes between the stream's position and the end of the file, or -1
    /// when there is no file or it cannot tell. Readers check counts from a
    /// file against it before allocating.
    std::int64_t bytesLeft();

    // ---- Reading in place from files held in memory ----
    /// The bytes from the stream's position to the end of its file, with
    /// available set to their count, when the file is held in memory and the
    /// stream is good with no byte looked ahead; null otherwise, and then
    /// only the plain reads apply.
    const std::uint8_t* bytesInMemory(std::int32_t& available);
    /// bytesInMemory, with the stream's position (what tell() answers) set too.
    const std::uint8_t* bytesInMemory(std::int32_t& available, std::int32_t& position);
    /// Moves past count bytes seen through bytesInMemory; gcount then
    /// answers lastRead, what the plain reads of the same bytes leave there.
    void skipInMemory(std::int32_t count, std::int32_t lastRead);

private:
    bool readCheck();
    /// Reads size bytes of a little-endian value; false (value unusable) on failure.
    bool readRaw(std::uint8_t* bytes, std::uint32_t size);
    template <typename T>
    BIStream& readLittleEndian(T& value);
    std::int32_t gcount_ = 0;
};
