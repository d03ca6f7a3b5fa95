#pragma once
// The common base of the binary and text streams: the File they work on, the
// sticky state bits that readers test after a group of reads, and the format
// fields the text streams use. Streams never report or throw; once a state bit
// is set every further read or write fails and does nothing.
//
// Position model: while the File holds a look-ahead byte it stands one byte
// past the stream's logical position. Every seek, tell and put-back here
// accounts for that byte, so a held look-ahead is never lost or read twice.

#include <cstdint>

#include "engine/file/File.h"
#include "engine/object/Ref.h"

class Stream {
public:
    // State bits; 0 is good.
    static constexpr std::int32_t kEnd = 1;
    static constexpr std::int32_t kFail = 2;
    static constexpr std::int32_t kBad = 4;

    // Format flags (the text streams use them; 4 is unused).
    static constexpr std::int32_t kSkipWhite = 1;
    static constexpr std::int32_t kLeft = 2;
    static constexpr std::int32_t kInternal = 8;
    static constexpr std::int32_t kDecimal = 16;
    static constexpr std::int32_t kOctal = 32;
    static constexpr std::int32_t kHexadecimal = 64;
    static constexpr std::int32_t kShowBase = 128;
    static constexpr std::int32_t kShowPoint = 256;
    static constexpr std::int32_t kUpperCase = 512;
    static constexpr std::int32_t kShowSign = 1024;
    static constexpr std::int32_t kScientific = 2048;
    static constexpr std::int32_t kFixed = 4096;
    static constexpr std::int32_t kUnitBuffering = 8192;

    static constexpr std::int32_t kDefaultPrecision = 6;

    virtual ~Stream();

    /// Takes the file: retain true adds a reference (the caller keeps its own),
    /// false adopts the caller's reference. The previous file is released; the
    /// format fields are reset and the state becomes 0, or bad when file is null.
    void attach(bool retain, File* file);
    /// Shares other's file and copies its state and format fields.
    void assign(const Stream& other);

    /// Seeks the file; fail when there is none or it refuses. Answers the new position or -1.
    std::int32_t seek(std::int32_t position);
    std::int32_t seekRelative(std::int32_t delta);
    std::int32_t seekFromEnd(std::int32_t delta);
    /// The stream's position; -1 (and fail) without a file or when the file refuses.
    std::int32_t tell();

    File* file() const { return file_.get(); }

    std::int32_t state() const { return state_; }
    /// Adds state bits.
    void setState(std::int32_t bits) { state_ |= bits; }
    /// Replaces the state (0 makes the stream good again).
    void clearState(std::int32_t state = 0) { state_ = state; }
    bool good() const { return state_ == 0; }
    bool atEnd() const { return (state_ & kEnd) != 0; }
    /// True when the fail or bad bit is set: the test readers make after a group of reads.
    bool failed() const { return (state_ & (kFail | kBad)) != 0; }
    bool isBad() const { return (state_ & kBad) != 0; }

    std::int32_t flags() const { return flags_; }
    void setFlags(std::int32_t flags) { flags_ = flags; }
    void addFlags(std::int32_t flags) { flags_ |= flags; }
    void removeFlags(std::int32_t flags) { flags_ &= ~flags; }
    std::int32_t precision() const { return precision_; }
    void setPrecision(std::int32_t precision) { precision_ = precision; }
    char fill() const { return fill_; }
    void setFill(char fill) { fill_ = fill; }
    std::int32_t width() const { return width_; }
    void setWidth(std::int32_t width) { width_ = width; }

protected:
    /// No file, state bad.
    Stream() = default;
    Stream(const Stream& other);
    Stream& operator=(const Stream& other);

    /// Puts a held look-ahead byte back into the file (the file steps back one
    /// byte) so that the file stands at the stream's position. False when the
    /// file cannot step back; the byte then stays held.
    bool returnLookAhead();
    /// Steps the stream's position back by count bytes, accounting for a held
    /// look-ahead. False when there is no file or it refuses.
    bool stepBack(std::int32_t count);
    /// Drops a held look-ahead without moving the file (output streams and
    /// absolute seeks, where the byte is of no further use).
    void dropLookAhead() {
        if (file_) file_->clearLookAhead();
    }
    /// Output streams: false (and fail) when the state already holds a bit,
    /// so a failed stream writes nothing more.
    bool writeCheck() {
        if (state_ != 0) {
            state_ |= kFail;
            return false;
        }
        return true;
    }
    /// Output streams: after each value the width is spent, and unit
    /// buffering drops the file's look-ahead.
    void afterWrite() {
        width_ = 0;
        if ((flags_ & kUnitBuffering) != 0) dropLookAhead();
    }
    /// Copies bytes from one file to the other until from ends; false when
    /// one could not be written.
    static bool copyBytes(File& from, File& to);
    /// Updates the position answer: -1 sets fail.
    std::int32_t checkedPosition(std::int32_t answer);

    Ref<File> file_;
    /// file_ is a StringFile itself (not a kind of one, which may write
    /// otherwise): the output streams then append to its text without a call.
    bool fileIsText_ = false;
    std::int32_t state_ = kBad;
    std::int32_t flags_ = 0;
    std::int32_t precision_ = kDefaultPrecision;
    char fill_ = ' ';
    std::int32_t width_ = 0;
};
