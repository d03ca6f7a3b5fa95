#pragma once
// The engine's one byte-stream abstraction. Disk files, archive members,
// compressed streams, memory blocks and texts are all Files; the binary and
// text streams format values over one. A File is reference counted: it starts
// with one reference, held by its creator, and wrapping files and streams
// retain the File they work on.
//
// Positions, sizes and counts are signed 32-bit; -1 is the failure answer of
// every operation.

#include <cstdint>

#include "engine/object/Object.h"

/// An empty base without operations or data.
class Streambuf {};

class File : public Streambuf, public Object {
public:
    File() = default;
    ~File() override;

    String className() const override;

    /// Moves to the position; answers the new position, or -1. The base refuses.
    virtual std::int32_t seek(std::int32_t position);
    /// Seeks to tell() + delta.
    virtual std::int32_t seekRelative(std::int32_t delta);
    /// Seeks to size() + delta.
    virtual std::int32_t seekFromEnd(std::int32_t delta);
    /// Reads up to count bytes; answers the count read (0 at the end), or -1.
    virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
    /// Writes up to count bytes; answers the count written, or -1.
    virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;
    virtual std::int32_t size() = 0;
    virtual std::int32_t tell() = 0;
    /// Passes held data on; answers 0, or -1.
    virtual std::int32_t flush();
    /// Ends a save now: true when every byte reached its place (a file that
    /// replaces another only when released answers whether it did). Nothing
    /// may be written afterwards.
    virtual bool commit() { return flush() == 0; }

    // The one-byte look-ahead. read, write and the seeks neither consult nor
    // clear it; the streams clear it before they seek or tell.

    /// Drops the look-ahead and reads one byte: 0..255, or -1 when none came.
    std::int32_t fetchByte();
    /// The look-ahead when one is held (and drops it), else the next byte.
    std::int32_t getc();
    /// The next byte without consuming it; held as the look-ahead.
    std::int32_t peek();
    /// Consumes one byte.
    void skip();
    /// Consumes the current byte and answers the one after it (now the look-ahead).
    std::int32_t next();
    /// Drops the look-ahead and writes c unless it is -1; 0, or -1 when the byte was not taken.
    std::int32_t putc(int c);
    /// Delivers the look-ahead (when held) and then reads the rest; answers the
    /// bytes delivered (a failed read counts as 0).
    std::int32_t readBytes(void* buffer, std::int32_t count);
    /// Formats at most 2047 characters (a longer text is cut) and writes them
    /// without a terminator; answers write's answer.
    std::int32_t printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    /// The held look-ahead byte, or -1.
    std::int32_t lookAhead() const { return lookAhead_; }
    bool hasLookAhead() const { return lookAhead_ != -1; }
    void clearLookAhead() { lookAhead_ = -1; }

    /// The longest text printf writes.
    static constexpr std::int32_t kMaxPrintfLength = 2047;

    // ---- Direct access to files held in memory ----
    /// The whole file as one block of memory (size set to its length) when
    /// it is held that way, else null. Readers that parse many small values
    /// use it in place; it stays valid until the file is written or closed.
    virtual const std::uint8_t* memoryBlock(std::int32_t& size);

private:
    std::int32_t lookAhead_ = -1;
};
