#pragma once
// Small Files for the stream tests: one that cannot seek (so put-backs fail)
// and one that notes its destruction.

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file/File.h"
#include "engine/file/StringFile.h"

/// Reads a fixed text forward only: every seek answers -1.
class ForwardOnlyFile : public File {
public:
    explicit ForwardOnlyFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int32_t read(void* buffer, std::int32_t count) override {
        const auto left = static_cast<std::int32_t>(bytes_.size()) - position_;
        const std::int32_t n = count < left ? count : left;
        if (n <= 0) return 0;
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int32_t write(const void*, std::int32_t) override { return -1; }
    std::int32_t size() override { return static_cast<std::int32_t>(bytes_.size()); }
    std::int32_t tell() override { return position_; }

private:
    std::string bytes_;
    std::int32_t position_ = 0;
};

/// A StringFile that sets a flag when it dies.
class WatchedFile : public StringFile {
public:
    explicit WatchedFile(bool& destroyed) : destroyed_(destroyed) {}
    ~WatchedFile() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

/// The bytes of a String, NULs included.
inline std::string bytesOf(const String& text) { return std::string(text.c_str(), text.length()); }
