#pragma once
// A growable in-memory File for tests that records the size of every write and
// counts seeks, and can be told to fail its writes or its reads.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/File.h"

namespace filetest {

class RecordingFile : public File {
public:
    explicit RecordingFile(std::string bytes = std::string()) : bytes_(std::move(bytes)) {}

    std::int32_t seek(std::int32_t position) override {
        ++seeks;
        if (position < 0) return -1;
        position_ = position;
        return position_;
    }
    std::int32_t read(void* buffer, std::int32_t count) override {
        if (failReads) return -1;
        const std::int64_t left = static_cast<std::int64_t>(bytes_.size()) - position_;
        std::int32_t n = left <= 0 ? 0 : (count < left ? count : static_cast<std::int32_t>(left));
        if (maxRead > 0 && n > maxRead) n = maxRead;
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        readSizes.push_back(n);
        return n;
    }
    std::int32_t write(const void* buffer, std::int32_t count) override {
        if (failWritesAfter >= 0 && static_cast<std::int32_t>(writeSizes.size()) >= failWritesAfter) return -1;
        writeSizes.push_back(count);
        const std::size_t end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(count);
        if (bytes_.size() < end) bytes_.resize(end, '\0');
        std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    std::int32_t size() override { return static_cast<std::int32_t>(bytes_.size()); }
    std::int32_t tell() override { return position_; }

    const std::string& bytes() const { return bytes_; }

    std::vector<std::int32_t> writeSizes;
    std::vector<std::int32_t> readSizes;
    int seeks = 0;
    /// Writes fail once this many have been taken (-1: never).
    std::int32_t failWritesAfter = -1;
    bool failReads = false;
    /// When above 0, no read delivers more than this.
    std::int32_t maxRead = 0;

private:
    std::string bytes_;
    std::int32_t position_ = 0;
};

}  // namespace filetest
