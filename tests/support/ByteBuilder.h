#pragma once
// Builds byte fixtures in tests: little-endian integers, raw bytes and
// NUL-terminated texts, so a test shows the layout it feeds a reader.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    ByteBuilder& u16(std::uint16_t v) { return le(v, 2); }
    ByteBuilder& u32(std::uint32_t v) { return le(v, 4); }
    ByteBuilder& u64(std::uint64_t v) { return le(v, 8); }
    ByteBuilder& i16(std::int16_t v) { return le(static_cast<std::uint16_t>(v), 2); }
    ByteBuilder& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    ByteBuilder& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return le(bits, 4);
    }
    /// The characters without a terminator.
    ByteBuilder& raw(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    /// The characters and a terminating NUL.
    ByteBuilder& cstr(std::string_view text) {
        raw(text);
        return u8(0);
    }
    ByteBuilder& bytes(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    ByteBuilder& fill(std::size_t count, std::uint8_t v) {
        bytes_.insert(bytes_.end(), count, v);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    ByteBuilder& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace testsupport
