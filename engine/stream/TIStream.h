#pragma once
// Reads human-readable text over a File: words, quoted texts, truth values,
// integers and decimal numbers, lines. Formatted reads skip white space first
// (with the skip-white flag, set on every new input stream). A read on a
// stream whose state is not good sets fail and does nothing; a word where a
// number was expected leaves the number 0, sets fail and stays unread.
//
// Characters a reader collected and then refuses are put back by stepping the
// file back (Stream's position model), so the file must be able to seek.

#include <cstdint>

#include "engine/file/StringFile.h"
#include "engine/stream/Stream.h"
#include "engine/string/String.h"

class TIStream : public virtual Stream {
public:
    /// scanInteger's buffer: at most 15 characters and a terminator.
    static constexpr std::int32_t kIntegerBufferSize = 16;
    /// readFloat's buffer: at most 19 characters and a terminator.
    static constexpr std::int32_t kNumberBufferSize = 20;

    /// No file; state bad.
    TIStream();
    TIStream(bool retain, File* file);
    TIStream(const TIStream& other);
    /// Shares another stream's file, state and format fields.
    explicit TIStream(const Stream& other);
    TIStream& operator=(const TIStream& other);
    ~TIStream() override = default;

    /// Takes the file as Stream::attach does, with skip-white set as for a new stream.
    void attach(bool retain, File* file);

    /// Bytes the last unformatted read took.
    std::int32_t gcount() const { return gcount_; }
    /// With line mode the next getLine consumes its delimiter and drops a '\r' before it.
    void setLineMode(bool on) { lineMode_ = on ? 1 : 0; }
    bool lineMode() const { return lineMode_ != 0; }

    /// One character after white space; at the end sets end and bad and keeps the target.
    TIStream& readChar(char& value);
    /// Puts back the character just read; fail when the file cannot step back or c is 0xFF.
    TIStream& unget(char c);
    /// A word up to white space, or a text in double quotes (quotes dropped, no
    /// escapes). At most width - 1 characters when a width is set; the width is
    /// then reset. An empty word sets fail.
    TIStream& readString(String& value);
    /// "TRUE" or "FALSE" in any case; any other word keeps the target and sets no fail.
    TIStream& readBool(bool& value);

    // Integers: decimal, "0x" hexadecimal or leading-0 octal (unless a base
    // flag says otherwise), at most 15 characters. A value outside the
    // target's range sets fail and stores the nearest limit.
    TIStream& readInt(std::int32_t& value);
    TIStream& readLong(std::int32_t& value);
    TIStream& readShort(std::int16_t& value);
    TIStream& readUShort(std::uint16_t& value);
    TIStream& readUInt(std::uint32_t& value);
    TIStream& readULong(std::uint32_t& value);

    /// A decimal number of at most 19 characters, clamped to the float range
    /// (a non-zero value never becomes 0 or infinite).
    TIStream& readFloat(float& value);
    TIStream& readDouble(double& value);

    /// Bytes up to the delimiter into buffer (at most size - 1, NUL-terminated).
    /// In line mode the delimiter is consumed and a '\r' before it dropped;
    /// otherwise it stays in the file. The end of the file sets end, and fail
    /// when nothing was read. Clears the line mode.
    TIStream& getLine(char* buffer, std::uint32_t size, int delimiter = '\n');

    /// The next byte without consuming it, or -1.
    std::int32_t peek();
    /// The next byte, or -1 (end and fail).
    std::int32_t get();
    TIStream& get(char& value);
    /// n bytes; fewer sets end and fail.
    TIStream& read(void* buffer, std::int32_t n);
    /// Copies bytes into target up to the delimiter (left unread) or the end (-1: to the end).
    TIStream& copyTo(File* target, int delimiter = -1);
    /// Returns a held look-ahead byte to the file; 0, or -1 when the file cannot step back.
    std::int32_t sync();

    /// Consumes white space; the end of the file sets the end bit.
    void skipWhite();
    /// Collects an integer's characters into buffer (kIntegerBufferSize bytes)
    /// and answers its base (0 when still undecided: decimal). Without a digit
    /// sets fail, puts every character back and empties the buffer.
    int scanInteger(char* buffer);
    /// Collects a decimal number's characters into buffer (size bytes) and
    /// answers how many were taken. Without a mantissa digit, or at the limit
    /// of size - 1 characters, sets fail. An exponent marker without digits
    /// after it is put back.
    std::int32_t scanNumber(char* buffer, std::int32_t size);

private:
    bool inputCheck(bool formatted);
    /// An integer in [minimum, maximum]; outside sets fail and answers the limit.
    std::int64_t readInteger(std::int64_t minimum, std::int64_t maximum);
    /// Puts back count collected characters; the bad bit when the file refuses.
    void putBack(std::int32_t count);

    std::uint8_t lineMode_ = 0;
    std::int32_t gcount_ = 0;
};

/// A TIStream over a StringFile it makes from a text; used to parse single values.
class TIStringStream : public TIStream {
public:
    explicit TIStringStream(const String& text);
    TIStringStream(const TIStringStream&) = delete;
    TIStringStream& operator=(const TIStringStream&) = delete;
};

/// A text that must come next in a TIStream: reading it consumes the text
/// character by character, each through readChar (so white space before each
/// is skipped). A differing character is put back and sets fail; the end of
/// the text sets end and bad as readChar does.
class ExpectText {
public:
    explicit ExpectText(const char* text) : text_(text) {}
    const char* text() const { return text_; }

private:
    const char* text_;
};

TIStream& operator>>(TIStream& in, const ExpectText& expected);
