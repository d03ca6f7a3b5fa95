#pragma once
// The inflate loop shared by UncompressFile and UnzipFile (internal). It
// delivers at most the stored length, checks that the zlib stream ends
// exactly there, and fails cleanly (-1) on truncated or corrupt input.

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

class File;

class Inflater {
public:
    Inflater() = default;
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    /// Starts over a file read from its current position (the data start) in
    /// pieces of bufferSize bytes. With giveBackAtEnd the source is moved back
    /// over input read beyond the stream's end.
    bool start(File* source, std::int32_t dataStart, std::uint32_t length, std::int32_t bufferSize, int windowBits,
               bool giveBackAtEnd);
    /// Starts over bytes held in memory, offered whole.
    bool startInMemory(const std::uint8_t* data, std::int32_t available, std::uint32_t length, int windowBits);
    void end();
    bool isStarted() const { return static_cast<bool>(stream_); }

    /// Inflates up to count bytes, never beyond the length; -1 on failure.
    std::int32_t read(void* buffer, std::int32_t count);
    /// Moves to the uncompressed position (backwards by starting over),
    /// skipping through the scratch buffer; answers the position reached, or -1.
    std::int32_t seek(std::int32_t position, std::uint8_t* scratch, std::int32_t scratchSize);
    /// Moves the source back over input not yet consumed and forgets it.
    std::int32_t giveBack();

    std::uint32_t position() const { return position_; }
    std::uint32_t length() const { return length_; }

private:
    bool begin(int windowBits);
    bool rewind();
    bool refill();
    /// Drives the stream to its end after the last byte was delivered; false
    /// when it goes on past the length or stops short of its end.
    bool finish();
    bool onStreamEnd();
    std::int32_t fail();

    std::unique_ptr<z_stream> stream_;
    File* source_ = nullptr;
    std::vector<std::uint8_t> input_;
    const std::uint8_t* memory_ = nullptr;
    std::int32_t memorySize_ = 0;
    std::int32_t dataStart_ = 0;
    std::uint32_t length_ = 0;
    std::uint32_t position_ = 0;
    bool giveBackAtEnd_ = false;
    bool ended_ = false;
    bool failed_ = false;
};
