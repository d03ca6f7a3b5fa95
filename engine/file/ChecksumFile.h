#pragma once
// A write-only File that sums what is written into four running 8-bit sums,
// each adding the one before it: s1 += b, s2 += s1, s3 += s2, s4 += s3. The
// checksum is the u32 with s1 as its low byte.

#include <cstdint>

#include "engine/file/File.h"

class ChecksumFile : public File {
public:
    explicit ChecksumFile(std::uint32_t seed = 0);

    String className() const override;

    /// Sets the sums from the value's bytes, low byte first; the count stays.
    void reset(std::uint32_t value);
    std::uint32_t checksum() const;
    std::uint32_t count() const { return count_; }

    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    /// The count of bytes written (as far as it fits).
    std::int32_t size() override;
    std::int32_t tell() override;

private:
    std::uint8_t s1_ = 0;
    std::uint8_t s2_ = 0;
    std::uint8_t s3_ = 0;
    std::uint8_t s4_ = 0;
    std::uint32_t count_ = 0;
};
