/*
 * Treats a String as a growable file with one position for reading and writing. Writes first try
 * the cheap append at the end; the others work out where they will end, lengthen the text to reach
 * it and copy over it.
 */
#include "engine/file/StringFile.h"

#include <algorithm>
#include <cstring>

StringFile::StringFile(const String& text) : text_(text) {}

String StringFile::className() const { return String("StringFile"); }

std::int32_t StringFile::seek(std::int32_t position) {
    if (position < 0) return -1;
    // May lie beyond the end: reads there answer 0, and the text grows only when something is
    // written.
    position_ = position;
    return position_;
}

std::int32_t StringFile::read(void* buffer, std::int32_t count) {
    if (count < 0) return -1;
    const std::int64_t available = std::int64_t{size()} - position_;
    if (available <= 0 || count == 0) return 0;
    const auto n = static_cast<std::int32_t>(count < available ? count : available);
    std::memcpy(buffer, text_.c_str() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int32_t StringFile::write(const void* buffer, std::int32_t count) {
    if (count < 0) return -1;
    if (count == 0) return 0;
    if (appendInPlace(buffer, count)) return count;
    const std::int64_t end = std::int64_t{position_} + count;
    // Checked before the text is touched, so a refused write changes nothing.
    if (end > static_cast<std::int64_t>(String::maxLength)) return -1;
    if (end > size()) {
        // Streams write a few bytes at a time: room grows by half again at
        // least, so a long text is not copied at every step.
        if (end > text_.capacity()) {
            // With a capacity of 100 and an end of 101, room becomes 214 (150 + 64), capped at
            // String::maxLength.
            const std::int64_t room = std::max<std::int64_t>(end, std::int64_t{text_.capacity()} * 3 / 2 + 64);
            text_.reserve(static_cast<std::uint32_t>(std::min<std::int64_t>(room, String::maxLength)));
        }
        // With length 5, position 8 and count 2, five NULs are added; the copy then fills bytes 8
        // and 9, and 5 to 7 stay NUL.
        text_.append(static_cast<std::uint32_t>(end - size()), '\0');
    }
    // Non-const indexing detaches a shared text first.
    char* at = &text_[static_cast<std::uint32_t>(position_)];
    std::memcpy(at, buffer, static_cast<std::size_t>(count));
    position_ = static_cast<std::int32_t>(end);
    return count;
}

std::int32_t StringFile::size() { return static_cast<std::int32_t>(text_.length()); }

std::int32_t StringFile::tell() { return position_; }

const std::uint8_t* StringFile::memoryBlock(std::int32_t& size) {
    // The pointer must not be kept across a write, which may move the text.
    size = static_cast<std::int32_t>(text_.length());
    return reinterpret_cast<const std::uint8_t*>(text_.c_str());
}
