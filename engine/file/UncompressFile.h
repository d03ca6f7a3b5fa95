#pragma once
// Files that inflate what they read from another File.
//
// A compressed file is a u32 little-endian uncompressed length followed by one
// zlib stream; whatever follows the stream belongs to the enclosing file, and
// once the stream has been read to its end the source stands right behind it.
// Zip members are raw deflate data whose size comes from the archive.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/file/File.h"
#include "engine/object/Ref.h"

class Inflater;
class RamFile;

/// The longest uncompressed length a compressed file or member may claim.
inline constexpr std::uint32_t kMaxUncompressedLength = 512u * 1024u * 1024u;

class UncompressFile : public File {
public:
    UncompressFile();
    ~UncompressFile() override;

    String className() const override;

    /// Closes, then reads the length field at the source's position and gets
    /// ready to inflate what follows. The source is retained. False for a null
    /// source, a buffer size below 1, a missing length field, a length above
    /// kMaxUncompressedLength or a refused inflate state.
    bool open(File* source, std::int32_t bufferSize = 65536);
    /// Gives back unread input, ends the inflate state, releases the source.
    void close();
    bool isOpen() const { return static_cast<bool>(source_); }

    /// Inflates up to count bytes; -1 on a truncated or corrupt stream.
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    /// Skips forward, or starts over from the data start to go back.
    std::int32_t seek(std::int32_t position) override;
    /// The stored uncompressed length.
    std::int32_t size() override;
    std::int32_t tell() override;
    /// Moves the source back over input read but not yet inflated.
    std::int32_t flush() override;

private:
    std::unique_ptr<Inflater> inflater_;
    Ref<File> source_;
    std::vector<std::uint8_t> skipBuffer_;
    std::int32_t bufferSize_ = 0;
};

/// Inflates a zip member's raw deflate data.
class UnzipFile : public File {
public:
    UnzipFile();
    ~UnzipFile() override;

    String className() const override;

    /// Closes, then inflates from the source's current position through a
    /// buffer of bufferSize bytes. False for a null source, a buffer size
    /// below 1, a size above kMaxUncompressedLength or a refused inflate state.
    bool open(File* source, std::uint32_t uncompressedSize, std::int32_t bufferSize = 65536);
    /// Inflates straight from the RamFile's memory, from its current position
    /// to the end of its block, without copying.
    bool openInMemory(RamFile* source, std::uint32_t uncompressedSize);
    void close();
    bool isOpen() const { return static_cast<bool>(source_); }
    bool isInMemory() const { return inMemory_; }

    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t seek(std::int32_t position) override;
    /// The size given at open.
    std::int32_t size() override;
    std::int32_t tell() override;
    std::int32_t flush() override;

protected:
    bool inMemory_ = false;

private:
    std::unique_ptr<Inflater> inflater_;
    Ref<File> source_;
};

/// An UnzipFile over an archive held in memory.
class UnzipFileRam : public UnzipFile {
public:
    UnzipFileRam() { inMemory_ = true; }
    bool open(RamFile* source, std::uint32_t uncompressedSize) { return openInMemory(source, uncompressedSize); }
};
