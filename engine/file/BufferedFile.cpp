/*
 * Serves reads and writes from one window that covers the offsets from windowStart_ up to, but not
 * including, windowEnd_. Seeking only changes position_; the inner file is moved when the window
 * is filled or written out. Read and write both pass dirty bytes on through writeWindow before
 * they start a window elsewhere. innerAt_ remembers where the inner file stands, so sequential
 * work needs no seeks, but this holds only while nobody else moves the inner file.
 */
#include "engine/file/BufferedFile.h"

#include <cstring>

BufferedFile::~BufferedFile() { close(); }

String BufferedFile::className() const { return String("BufferedFile"); }

bool BufferedFile::open(File* inner, std::int32_t bufferSize, std::int32_t position) {
    close();
    if (inner == nullptr || bufferSize < 1 || position < 0) return false;
    const std::int32_t base = inner->tell();
    if (base < 0) return false;
    inner_ = Ref<File>::share(inner);
    position_ = position;
    base_ = base;
    // The inner file stands at the base right now, whatever position was asked for; placeInner
    // seeks later if the two differ.
    innerAt_ = 0;
    buffer_.resize(static_cast<std::size_t>(bufferSize));
    return true;
}

bool BufferedFile::commit() {
    if (!inner_) return false;
    // Flushing into a local first lets the inner commit run even when the flush failed; the answer
    // still reports the failure.
    const bool flushed = flush() == 0;
    return inner_->commit() && flushed;
}

bool BufferedFile::close() {
    if (!inner_) return true;
    const bool flushed = flush() == 0;
    inner_.reset();
    windowStart_ = windowEnd_ = position_ = base_ = 0;
    dirty_ = false;
    innerAt_ = -1;
    return flushed;
}

bool BufferedFile::placeInner(std::int32_t offset) {
    if (innerAt_ == offset) return true;
    // With base 100, offset 20 is inner position 120; the sum is made in 64 bits so that it cannot
    // overflow before the check.
    const std::int64_t target = std::int64_t{base_} + offset;
    // Forgotten before the seek, so that after a failed one the next call seeks again instead of
    // relying on a stale place.
    innerAt_ = -1;
    if (target > INT32_MAX || inner_->seek(static_cast<std::int32_t>(target)) != target) return false;
    innerAt_ = offset;
    return true;
}

bool BufferedFile::writeWindow() {
    const std::int32_t held = windowEnd_ - windowStart_;
    if (!dirty_ || held == 0) {
        dirty_ = false;
        return true;
    }
    dirty_ = false;
    const std::int32_t start = windowStart_;
    // Emptied before anything can fail: after a failure the window holds no bytes that could pass
    // for file content, and the lost bytes are not tried again.
    windowStart_ = windowEnd_;
    if (!placeInner(start)) return false;
    const std::int32_t put = inner_->write(buffer_.data(), held);
    if (put != held) {
        // After a short write the inner position is uncertain, so the next access must seek.
        innerAt_ = -1;
        return false;
    }
    innerAt_ = start + held;
    return true;
}

std::int32_t BufferedFile::moveTo(std::int64_t position) {
    // Callers add in 64 bits, so an overflowing sum arrives here intact and is refused with
    // position_ unchanged. A position past the end is accepted.
    if (!inner_ || position < 0 || position > INT32_MAX) return -1;
    position_ = static_cast<std::int32_t>(position);
    return position_;
}

std::int32_t BufferedFile::seek(std::int32_t position) { return moveTo(position); }

std::int32_t BufferedFile::seekRelative(std::int32_t delta) { return moveTo(std::int64_t{position_} + delta); }

std::int32_t BufferedFile::seekFromEnd(std::int32_t delta) {
    const std::int32_t end = size();
    if (end < 0) return -1;
    return moveTo(std::int64_t{end} + delta);
}

std::int32_t BufferedFile::read(void* buffer, std::int32_t count) {
    if (!inner_ || count < 0) return -1;
    // The streams' small reads mostly lie inside the window.
    if (position_ >= windowStart_ && count <= windowEnd_ - position_) {
        // With a window of 100 to 164 and position 150, a read of 10 ends here; a read of 20 takes
        // 14 bytes in the loop below and the rest from a window refilled at 164.
        std::memcpy(buffer, buffer_.data() + (position_ - windowStart_), static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t copied = 0;
    while (copied < count) {
        if (position_ >= windowStart_ && position_ < windowEnd_) {
            const std::int32_t inWindow = windowEnd_ - position_;
            const std::int32_t n = count - copied < inWindow ? count - copied : inWindow;
            std::memcpy(out + copied, buffer_.data() + (position_ - windowStart_), static_cast<std::size_t>(n));
            copied += n;
            position_ += n;
            continue;
        }
        // Written bytes go out before the window is reused for reading.
        if (!writeWindow()) return copied > 0 ? copied : -1;
        // The window is made empty at the position first, so a failed seek or read leaves it empty
        // rather than mislabelled.
        windowStart_ = windowEnd_ = position_;
        if (!placeInner(position_)) return copied > 0 ? copied : -1;
        // Keeps the inner position within 32 bits: with base 0 and 100 bytes left below INT32_MAX,
        // a larger window asks for only 100.
        const std::int64_t room = INT32_MAX - std::int64_t{base_} - position_;
        const std::int32_t want = room < capacity() ? static_cast<std::int32_t>(room) : capacity();
        const std::int32_t got = want > 0 ? inner_->read(buffer_.data(), want) : 0;
        if (got < 0) {
            innerAt_ = -1;
            return copied > 0 ? copied : -1;
        }
        innerAt_ = position_ + got;
        windowEnd_ = position_ + got;
        // Nothing more came: the end of the file, so the answer is what was copied so far,
        // possibly 0.
        if (got == 0) break;
    }
    return copied;
}

std::int32_t BufferedFile::write(const void* buffer, std::int32_t count) {
    if (!inner_ || count < 0) return -1;
    if (std::int64_t{base_} + position_ + count > INT32_MAX) return -1;
    // The streams' small writes mostly fit in the window without filling it.
    if (position_ >= windowStart_ && position_ <= windowEnd_ && count < windowStart_ + capacity() - position_) {
        // Appending at windowEnd_ is allowed, but not beyond it, as the gap would hold undefined
        // bytes. With a capacity of 64 and position 60 in a window starting at 0, 3 bytes stay
        // here, while 4 go to the loop, which passes the full window on.
        std::memcpy(buffer_.data() + (position_ - windowStart_), buffer, static_cast<std::size_t>(count));
        dirty_ = dirty_ || count > 0;
        position_ += count;
        if (position_ > windowEnd_) windowEnd_ = position_;
        return count;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::int32_t copied = 0;
    while (copied < count) {
        const std::int32_t windowLimit = windowStart_ + capacity();
        if (position_ >= windowStart_ && position_ <= windowEnd_ && position_ < windowLimit) {
            const std::int32_t room = windowLimit - position_;
            const std::int32_t n = count - copied < room ? count - copied : room;
            std::memcpy(buffer_.data() + (position_ - windowStart_), in + copied, static_cast<std::size_t>(n));
            dirty_ = true;
            copied += n;
            position_ += n;
            if (position_ > windowEnd_) windowEnd_ = position_;
            if (windowEnd_ - windowStart_ == capacity()) {
                // A failure answers -1 even when earlier bytes of this call were taken, unlike
                // read, which answers a partial count.
                if (!writeWindow()) return -1;
                windowStart_ = windowEnd_;
            }
            continue;
        }
        // The position lies outside the window: pass written bytes on and
        // start an empty window where the position stands.
        if (!writeWindow()) return -1;
        windowStart_ = windowEnd_ = position_;
    }
    return copied;
}

std::int32_t BufferedFile::size() {
    if (!inner_) return -1;
    const std::int32_t innerSize = inner_->size();
    if (innerSize < 0) return -1;
    // An inner size of 1000 with base 100 gives 900; a dirty window ending at 950 raises that to
    // 950. An inner file shorter than the base counts as empty.
    std::int32_t end = innerSize - base_ > 0 ? innerSize - base_ : 0;
    if (dirty_ && windowEnd_ > end) end = windowEnd_;
    return end;
}

std::int32_t BufferedFile::tell() { return inner_ ? position_ : 0; }

std::int32_t BufferedFile::flush() {
    if (!inner_) return -1;
    return writeWindow() ? 0 : -1;
}
