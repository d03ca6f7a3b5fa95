#pragma once
// Little-endian byte access for game messages and command frames: fixed
// offsets into a byte buffer, written and read one field at a time so that
// nothing depends on the layout of a structure in memory.

#include <cstdint>
#include <cstring>
#include <vector>

namespace wire {

inline void putU8(std::uint8_t* at, std::uint8_t v) { at[0] = v; }
inline void putU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putI32(std::uint8_t* at, std::int32_t v) { putU32(at, static_cast<std::uint32_t>(v)); }
inline void putF32(std::uint8_t* at, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    putU32(at, bits);
}

inline std::uint8_t getU8(const std::uint8_t* at) { return at[0]; }
inline std::uint16_t getU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
inline std::uint32_t getU32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{at[i]} << (8 * i);
    return v;
}
inline std::int32_t getI32(const std::uint8_t* at) { return static_cast<std::int32_t>(getU32(at)); }
inline float getF32(const std::uint8_t* at) {
    const std::uint32_t bits = getU32(at);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}

/// Appends fields to a growing message.
class Writer {
public:
    explicit Writer(std::size_t reserve = 0) { bytes.reserve(reserve); }
    Writer& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Writer& u16(std::uint16_t v) {
        return put(2, [v](std::uint8_t* at) { putU16(at, v); });
    }
    Writer& u32(std::uint32_t v) {
        return put(4, [v](std::uint8_t* at) { putU32(at, v); });
    }
    Writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Writer& raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    std::vector<std::uint8_t> bytes;

private:
    template <typename F>
    Writer& put(std::size_t n, F f) {
        bytes.resize(bytes.size() + n);
        f(bytes.data() + bytes.size() - n);
        return *this;
    }
};

/// Reads fields in order from a received message; a read past the end fails
/// the reader, answers 0 and reads nothing.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return ok_ ? size_ - pos_ : 0; }
    std::size_t position() const { return pos_; }
    /// True when n more bytes can be read; fails the reader otherwise.
    bool need(std::uint64_t n) {
        if (!ok_ || n > size_ - pos_) ok_ = false;
        return ok_;
    }
    std::uint8_t u8() { return need(1) ? data_[pos_++] : 0; }
    std::uint16_t u16() { return take(2) ? getU16(data_ + pos_ - 2) : 0; }
    std::uint32_t u32() { return take(4) ? getU32(data_ + pos_ - 4) : 0; }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    /// The next n bytes in place (null when they are not there).
    const std::uint8_t* bytes(std::uint64_t n) { return take(n) ? data_ + pos_ - n : nullptr; }

private:
    bool take(std::uint64_t n) {
        if (!need(n)) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace wire
