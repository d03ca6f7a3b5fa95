#pragma once
// One handled input event as the window manager records it for replays.
// Stored as 28 little-endian bytes, field by field in this order.

#include <cstddef>
#include <cstdint>

class BIStream;
class BOStream;

struct InputRecord {
    enum Kind : std::int32_t {
        kKeyPress = 0,
        kKeyRelease = 1,
        kMousePress = 2,
        kMouseRelease = 3,
        kMouseMove = 4,
        kMouseDouble = 5,
        kMouseWheel = 6,
    };
    static constexpr std::size_t kSize = 28;

    std::int32_t kind = 0;
    std::uint8_t key = 0;        ///< key code (kinds 0, 1) or button (2, 3, 5)
    std::uint8_t character = 0;  ///< kinds 0 and 1
    std::uint16_t modifiers = 0;
    std::int32_t x = 0;  ///< mouse kinds
    std::int32_t y = 0;
    std::int32_t wheel = 0;  ///< kind 6: notches truncated toward zero
    std::int64_t time = 0;   ///< the manager's frame time when it was handled

    /// The 28 bytes, field by field.
    void write(BOStream& out) const;
    /// Reads the 28 bytes; false (the record unusable) when the stream failed.
    bool read(BIStream& in);

    friend bool operator==(const InputRecord& a, const InputRecord& b) = default;
};
