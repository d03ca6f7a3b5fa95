#include "engine/file/StringFile.h"

#include <cstring>

StringFile::StringFile(const String& text) : text_(text) {}

String StringFile::className() const { return String("StringFile"); }

std::int32_t StringFile::seek(std::int32_t position) {
    if (position < 0) return -1;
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
    const std::int64_t end = std::int64_t{position_} + count;
    if (end > static_cast<std::int64_t>(String::maxLength)) return -1;
    if (end > size()) text_.resize(static_cast<std::uint32_t>(end), '\0');
    // Non-const indexing detaches a shared text first.
    char* at = &text_[static_cast<std::uint32_t>(position_)];
    std::memcpy(at, buffer, static_cast<std::size_t>(count));
    position_ = static_cast<std::int32_t>(end);
    return count;
}

std::int32_t StringFile::size() { return static_cast<std::int32_t>(text_.length()); }

std::int32_t StringFile::tell() { return position_; }
