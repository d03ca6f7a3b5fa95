/*
 * Passes accepted writes on to a sink that takes NUL-terminated text, by default the platform's
 * debug output, and keeps neither a position nor the text itself.
 */
#include "main/Win32DebugStream.h"

#include <cstring>
#include <utility>

#include "platform/os/Os.h"

Win32DebugStream::Win32DebugStream() : sink_(&platform::debugOutput) {}

Win32DebugStream::Win32DebugStream(Sink sink) : sink_(std::move(sink)) {}

String Win32DebugStream::className() const { return File::className(); }

std::int32_t Win32DebugStream::seek(std::int32_t) { return -1; }

std::int32_t Win32DebugStream::read(void*, std::int32_t) { return 0; }

std::int32_t Win32DebugStream::write(const void* buffer, std::int32_t count) {
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    const char* bytes = static_cast<const char*>(buffer);
    // Strictly less leaves room for the NUL: 1023 bytes fill piece[0] to piece[1022] and the NUL
    // takes piece[1023], while 1024 go byte by byte.
    if (count < kBufferSize) {
        char piece[kBufferSize];
        std::memcpy(piece, bytes, static_cast<std::size_t>(count));
        piece[count] = '\0';
        sink_(piece);
        return count;
    }
    char one[2] = {0, 0};
    for (std::int32_t i = 0; i < count; ++i) {
        one[0] = bytes[i];
        sink_(one);
    }
    return count;
}
