#pragma once
// The log stream of a running program: a File that sends everything written
// to it to the debug output, which is standard error on this platform.

#include <cstdint>
#include <functional>

#include "engine/file/File.h"

class Win32DebugStream : public File {
public:
    /// Receives each NUL-terminated piece of output.
    using Sink = std::function<void(const char* text)>;

    /// Sends to the platform's debug output.
    Win32DebugStream();
    /// Sends to the given sink (tests).
    explicit Win32DebugStream(Sink sink);

    String className() const override;

    std::int32_t seek(std::int32_t position) override;
    /// Reads nothing; 0.
    std::int32_t read(void* buffer, std::int32_t count) override;
    /// Fewer than 1024 bytes go out in one piece, longer writes one byte per
    /// piece. Answers the count (-1 for a negative count).
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t size() override { return -1; }
    std::int32_t tell() override { return -1; }
    std::int32_t flush() override { return 0; }

    static constexpr std::int32_t kBufferSize = 1024;

private:
    Sink sink_;
};
