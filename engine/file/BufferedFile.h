#pragma once
// Keeps one window of another File in memory, so that the streams' small reads
// and writes reach the inner file in whole windows. Positions are offsets from
// where the inner file stood when the BufferedFile was opened.

#include <cstdint>
#include <vector>

#include "engine/file/File.h"
#include "engine/object/Ref.h"

class BufferedFile : public File {
public:
    BufferedFile() = default;
    ~BufferedFile() override;

    String className() const override;

    /// Closes, then wraps the inner file (retained) with a window of
    /// bufferSize bytes, standing at position. A null inner file, a window
    /// size below 1 or a negative position answers false.
    bool open(File* inner, std::int32_t bufferSize, std::int32_t position = 0);
    /// Flushes and releases the inner file; answers false when written bytes
    /// could not be passed on.
    bool close();
    bool isOpen() const { return static_cast<bool>(inner_); }

    std::int32_t seek(std::int32_t position) override;
    std::int32_t seekRelative(std::int32_t delta) override;
    std::int32_t seekFromEnd(std::int32_t delta) override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    /// The inner file's size from the base on, including written bytes still held.
    std::int32_t size() override;
    std::int32_t tell() override;
    /// Passes held written bytes to the inner file (not further).
    std::int32_t flush() override;
    /// Flushes, then commits the inner file.
    bool commit() override;

    /// Bytes in the window (tests and diagnostics).
    std::int32_t heldBytes() const { return windowEnd_ - windowStart_; }

private:
    std::int32_t capacity() const { return static_cast<std::int32_t>(buffer_.size()); }
    std::int32_t moveTo(std::int64_t position);
    /// Writes the window when it holds written bytes and empties it; false on failure.
    bool writeWindow();
    /// Places the inner file at the offset; false when it cannot get there.
    bool placeInner(std::int32_t offset);

    Ref<File> inner_;
    std::vector<std::uint8_t> buffer_;
    std::int32_t windowStart_ = 0;
    std::int32_t windowEnd_ = 0;
    std::int32_t position_ = 0;
    std::int32_t base_ = 0;
    bool dirty_ = false;
    /// Where the inner file stands (offset from the base), or -1 when unknown.
    std::int32_t innerAt_ = -1;
};
