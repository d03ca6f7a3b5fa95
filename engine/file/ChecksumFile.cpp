/*
 * Passes bytes through four chained sums and stores none of them, so reading fails and the
 * position is always the end. The sums and the count are separate state: reset replaces only the
 * sums.
 */
#include "engine/file/ChecksumFile.h"

ChecksumFile::ChecksumFile(std::uint32_t seed) { reset(seed); }

String ChecksumFile::className() const { return String("ChecksumFile"); }

void ChecksumFile::reset(std::uint32_t value) {
    s1_ = static_cast<std::uint8_t>(value);
    s2_ = static_cast<std::uint8_t>(value >> 8);
    s3_ = static_cast<std::uint8_t>(value >> 16);
    s4_ = static_cast<std::uint8_t>(value >> 24);
}

std::uint32_t ChecksumFile::checksum() const {
    return std::uint32_t{s1_} | std::uint32_t{s2_} << 8 | std::uint32_t{s3_} << 16 | std::uint32_t{s4_} << 24;
}

std::int32_t ChecksumFile::read(void*, std::int32_t) { return -1; }

std::int32_t ChecksumFile::write(const void* buffer, std::int32_t count) {
    if (count < 0) return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i < count; ++i) {
        // Each sum uses the one just updated, so order matters: from zero, the bytes 1, 2 give 3,
        // 4, 5, 6, while 2, 1 give 3, 5, 7, 9. Sums wrap at 256.
        s1_ = static_cast<std::uint8_t>(s1_ + bytes[i]);
        s2_ = static_cast<std::uint8_t>(s2_ + s1_);
        s3_ = static_cast<std::uint8_t>(s3_ + s2_);
        s4_ = static_cast<std::uint8_t>(s4_ + s3_);
    }
    count_ += static_cast<std::uint32_t>(count);
    return count;
}

std::int32_t ChecksumFile::size() { return count_ > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count_); }

std::int32_t ChecksumFile::tell() { return size(); }
