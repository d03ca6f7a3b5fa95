#pragma once
// A File that deflates what is written into another File: a u32 little-endian
// uncompressed length, then one zlib stream (default level, window bits 15,
// memory level 8, default strategy). The length is patched in when the data
// is finished (flush, close or destruction), so the destination must be
// seekable.

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/file/File.h"
#include "engine/object/Ref.h"

class CompressFile : public File {
public:
    CompressFile() = default;
    ~CompressFile() override;

    String className() const override;

    /// Closes, then writes the length placeholder at the destination's
    /// position and gets ready to deflate. The destination is retained.
    /// False for a null destination, a buffer size below 1, a refused deflate
    /// state or a destination that does not take the placeholder.
    bool open(File* destination, std::int32_t bufferSize = 65536);
    /// Finishes the data, ends the deflate state and releases the destination;
    /// false when the data could not be finished.
    bool close();
    bool isOpen() const { return static_cast<bool>(destination_); }
    /// Changes the compression level for what is written next.
    bool setLevel(int level);

    std::int32_t read(void* buffer, std::int32_t count) override;
    /// Deflates the bytes; -1 when closed, when the destination failed or when
    /// the total would pass kMaxUncompressedLength.
    std::int32_t write(const void* buffer, std::int32_t count) override;
    /// Forward only: writes zero bytes up to the position.
    std::int32_t seek(std::int32_t position) override;
    /// The uncompressed bytes written so far.
    std::int32_t size() override;
    std::int32_t tell() override;
    /// Finishes the zlib stream and patches the length field.
    std::int32_t flush() override;

private:
    std::int32_t pendingBytes() const;
    /// Writes the output buffer to the destination and empties it.
    bool writePending();

    std::unique_ptr<z_stream> stream_;
    Ref<File> destination_;
    std::vector<std::uint8_t> zeroes_;
    std::vector<std::uint8_t> output_;
    std::int32_t dataStart_ = 0;
    std::uint32_t count_ = 0;
    /// The destination refused output: the data can no longer be completed.
    bool failed_ = false;
};
