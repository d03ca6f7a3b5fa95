/*
 * Reads little-endian values, strings and raw bytes from the file held by Stream, recording
 * trouble in the shared state bits instead of throwing. Typed reads run through readLittleEndian
 * and readRaw down to read, which asks readCheck first, so one failure makes every later read fail
 * until the state is cleared. Strings have a second path that copies straight from a file held in
 * memory and must leave the same results as the plain one. Each read resets gcount_, which belongs
 * to this object and is not shared with copies.
 */
#include "engine/stream/BIStream.h"

#include <cstring>
#include <type_traits>

BIStream::BIStream() { flags_ = kSkipWhite; }

BIStream::BIStream(bool retain, File* file) { attach(retain, file); }

// Stream is a virtual base, so a class derived from this one must construct Stream itself; the
// initializer here is then skipped. The byte count starts at 0 instead of being copied.
BIStream::BIStream(const BIStream& other) : Stream(other) {}

BIStream::BIStream(const Stream& other) : Stream(other) {}

BIStream& BIStream::operator=(const BIStream& other) {
    assign(other);
    gcount_ = 0;
    return *this;
}

void BIStream::attach(bool retain, File* file) {
    Stream::attach(retain, file);
    flags_ = kSkipWhite;
}

// Without a file the state goes back to bad, not good, so that later reads stop at readCheck
// before touching file_.
void BIStream::restart() {
    clearState(file() != nullptr ? 0 : kBad);
    setFlags(kSkipWhite);
    setPrecision(kDefaultPrecision);
    setFill(' ');
    setWidth(0);
    gcount_ = 0;
    seek(0);
}

// Any state bit refuses the read, end included, and adds fail. The count is cleared first, so a
// refused read reports 0 bytes and not those of the one before.
bool BIStream::readCheck() {
    gcount_ = 0;
    if (state_ != 0) {
        state_ |= kFail;
        return false;
    }
    return true;
}

BIStream& BIStream::read(void* buffer, std::uint32_t n) {
    if (!readCheck()) return *this;
    // The file takes a signed count, and a larger n would turn negative in the cast below.
    if (n > static_cast<std::uint32_t>(INT32_MAX)) {
        state_ |= kFail;
        return *this;
    }
    const auto wanted = static_cast<std::int32_t>(n);
    gcount_ = file_->readBytes(buffer, wanted);
    // Bytes that did arrive stay in the buffer, with gcount_ telling how many. Reading exactly up
    // to the end sets neither bit; only the next read does.
    if (gcount_ < wanted) state_ |= kEnd | kFail;
    return *this;
}

bool BIStream::readRaw(std::uint8_t* bytes, std::uint32_t size) {
    read(bytes, size);
    return !failed();
}

// Builds the value by shifts, so the host's byte order does not matter: bytes 34 12 (hex) give
// 0x1234. The memcpy then moves the bit pattern into T, which serves signed and floating types
// alike. A failed read stores zero instead of a partly filled value.
template <typename T>
BIStream& BIStream::readLittleEndian(T& value) {
    using Bits =
        std::conditional_t<sizeof(T) == 8, std::uint64_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                              std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
    std::uint8_t bytes[sizeof(T)] = {};
    if (!readRaw(bytes, sizeof(T))) {
        value = T{};
        return *this;
    }
    Bits bits = 0;
    // Each byte is widened before its shift, since an 8-byte value shifts by up to 56 bits, too
    // far for an int.
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(static_cast<Bits>(bytes[i]) << (8 * i));
    std::memcpy(&value, &bits, sizeof(T));
    return *this;
}

BIStream& BIStream::readBool(bool& value) {
    std::uint8_t byte = 0;
    readLittleEndian(byte);
    value = byte != 0;
    return *this;
}

BIStream& BIStream::readChar(char& value) { return readLittleEndian(value); }
BIStream& BIStream::readByte(std::uint8_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readSignedByte(std::int8_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readShort(std::int16_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readUShort(std::uint16_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readInt(std::int32_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readUInt(std::uint32_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readLong(std::int32_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readULong(std::uint32_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readInt64(std::int64_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readUInt64(std::uint64_t& value) { return readLittleEndian(value); }
BIStream& BIStream::readFloat(float& value) { return readLittleEndian(value); }
BIStream& BIStream::readDouble(double& value) { return readLittleEndian(value); }

std::int64_t BIStream::bytesLeft() {
    if (!file_) return -1;
    const std::int32_t size = file_->size();
    const std::int32_t position = file_->tell();
    if (size < 0 || position < 0) return -1;
    // A looked-ahead byte has left the file but not the stream, so it still counts: size 10, tell
    // 4 and one held byte leave 7. The sum is 64-bit so that it cannot overflow.
    const std::int64_t left = std::int64_t{size} - position + (file_->hasLookAhead() ? 1 : 0);
    return left < 0 ? 0 : left;
}

const std::uint8_t* BIStream::bytesInMemory(std::int32_t& available) {
    std::int32_t position = 0;
    return bytesInMemory(available, position);
}

const std::uint8_t* BIStream::bytesInMemory(std::int32_t& available, std::int32_t& position) {
    // With a byte looked ahead, tell is already past it, and a pointer taken there would lose that
    // byte. On a null return the output arguments are untouched, so callers test the pointer
    // first.
    if (state_ != 0 || !file_ || file_->hasLookAhead()) return nullptr;
    std::int32_t size = 0;
    const std::uint8_t* block = file_->memoryBlock(size);
    if (block == nullptr) return nullptr;
    const std::int32_t at = file_->tell();
    if (at < 0 || at > size) return nullptr;
    available = size - at;
    position = at;
    return block + at;
}

// Valid only after bytesInMemory returned a block, with count no larger than available; neither
// the file nor the state is checked here.
void BIStream::skipInMemory(std::int32_t count, std::int32_t lastRead) {
    file_->seek(file_->tell() + count);
    gcount_ = lastRead;
}

BIStream& BIStream::readString(String& value) {
    std::int32_t available = 0;
    if (const std::uint8_t* at = bytesInMemory(available); at != nullptr && available >= 4) {
        const std::uint32_t length = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24);
        // Lengths the plain read refuses take its path, with its answers.
        if (length <= kMaxStringLength && length <= static_cast<std::uint32_t>(available - 4)) {
            String text;
            if (length > 0) {
                text.resize(length, '\0');
                std::memcpy(&text[0], at + 4, length);
            }
            value = std::move(text);
            // The plain path's last read is the 4-byte length when the text is empty and the text
            // itself otherwise, and gcount must answer the same here.
            skipInMemory(static_cast<std::int32_t>(4 + length), length == 0 ? 4 : static_cast<std::int32_t>(length));
            return *this;
        }
    }
    std::uint32_t length = 0;
    readUInt(length);
    if (failed()) {
        value = String();
        return *this;
    }
    if (length > kMaxStringLength) {
        state_ |= kFail;
        return *this;
    }
    if (length == 0) {
        value = String();
        return *this;
    }
    const std::int64_t left = bytesLeft();
    // A length of 1000 with 10 bytes left stops here. An unknown remainder is -1 and goes on to
    // the chunked read.
    if (left >= 0 && length > left) {
        // The read would come up short: fail as it would, without the allocation.
        state_ |= kEnd | kFail;
        value = String();
        return *this;
    }
    String text;
    if (left >= 0) {
        text.resize(length, '\0');
        read(&text[0], length);
    } else {
        // The file cannot say how much is left: grow with the bytes that really come.
        constexpr std::uint32_t kChunk = 64 * 1024;
        std::uint32_t done = 0;
        // A short read sets fail and ends the loop, so a false length costs at most one chunk
        // beyond the bytes that came. A length of 150000 is read as 65536, 65536 and 18928.
        while (done < length && !failed()) {
            const std::uint32_t step = length - done < kChunk ? length - done : kChunk;
            text.resize(done + step, '\0');
            read(&text[done], step);
            done += step;
        }
    }
    if (failed()) {
        value = String();
    } else {
        value = text;
    }
    return *this;
}

// Counts as a read for the state: it clears gcount, and sets fail when the stream is not good.
std::int32_t BIStream::peek() {
    if (!readCheck()) return -1;
    return file_->peek();
}

std::int32_t BIStream::sync() {
    if (!file_) return 0;
    return returnLookAhead() ? 0 : -1;
}

BIStream& BIStream::copyTo(File* target) {
    if (!readCheck()) return *this;
    if (target == nullptr) {
        state_ |= kFail;
        return *this;
    }
    if (!copyBytes(*file_, *target)) state_ |= kFail;
    return *this;
}
