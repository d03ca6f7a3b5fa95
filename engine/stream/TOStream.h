#pragma once
// Writes human-readable text over a File: the message log, configuration and
// settings values, text dumps. Numbers are formatted by our own code (see
// NumberText.h) and padded to the stream's width with its fill character; the
// width is reset after every output operation.

#include <cstdint>
#include <string_view>

#include "engine/file/StringFile.h"
#include "engine/stream/Stream.h"
#include "engine/string/String.h"

class TOStream : public virtual Stream {
public:
    /// No file; state bad.
    TOStream();
    TOStream(bool retain, File* file);
    TOStream(const TOStream& other);
    /// Shares another stream's file, state and format fields.
    explicit TOStream(const Stream& other);
    TOStream& operator=(const TOStream& other);
    ~TOStream() override = default;

    /// Raw bytes, not padded.
    TOStream& write(const void* bytes, std::int32_t n);
    /// The characters, padded (null writes as an empty text).
    TOStream& writeText(const char* text);
    TOStream& writeText(const String& text);
    TOStream& writeInt(std::int32_t value);
    TOStream& writeUInt(std::uint32_t value);
    /// Floats are written as doubles.
    TOStream& writeDouble(double value);
    TOStream& writePointer(const void* pointer);
    /// One character through File::putc, not padded.
    TOStream& put(char c);
    /// Writes prefix and text padded to the width: fill first, or between
    /// prefix and text with the internal flag, or last with the left flag.
    TOStream& writePadded(std::string_view prefix, std::string_view text);

    /// Drops the file's look-ahead; does not flush the file.
    std::int32_t sync();
    /// Copies every byte of another file into the stream.
    TOStream& copyFrom(File* source);

private:
    /// False (and fail and bad) when the file took fewer bytes.
    bool writeAll(const char* bytes, std::size_t n);
};

/// A TOStream over a StringFile it owns; text() is what was written (the
/// String it was built from is never changed).
class TOStringStream : public TOStream {
public:
    explicit TOStringStream(const String& initial = String());
    TOStringStream(const TOStringStream&) = delete;
    TOStringStream& operator=(const TOStringStream&) = delete;

    const String& text() const { return stringFile_->text(); }

private:
    Ref<StringFile> stringFile_;
};
