/*
 * Presents a window of another File as a file of its own. origin_ and current_ are positions in
 * the inner file, and callers see them relative to origin_. placeInner() prepares each transfer by
 * clipping it to the window and moving the inner file to current_.
 */
#include "engine/file/SubFile.h"

SubFile::~SubFile() { close(); }

String SubFile::className() const { return String("SubFile"); }

bool SubFile::open(File* inner, std::int32_t length, std::int32_t start) {
    close();
    if (inner == nullptr || length < 0 || start < 0) return false;
    const std::int32_t origin = inner->tell();
    // Keeps the range's end and the starting position within 32 bits. The length is not compared
    // with the inner file's size.
    if (origin < 0 || std::int64_t{origin} + length > INT32_MAX || std::int64_t{origin} + start > INT32_MAX)
        return false;
    inner_ = Ref<File>::share(inner);
    origin_ = origin;
    current_ = origin + start;
    length_ = length;
    return true;
}

void SubFile::close() {
    if (!inner_) return;
    // Must come before the reset, since flush() works through inner_.
    flush();
    inner_.reset();
    origin_ = 0;
    current_ = 0;
    length_ = 0;
}

std::int32_t SubFile::seek(std::int32_t position) {
    if (!inner_) return -1;
    const std::int64_t target = std::int64_t{origin_} + position;
    if (position < 0 || target > INT32_MAX) return -1;
    // Not limited to length_: a position past the range is accepted if the inner file accepts it,
    // and transfers there answer 0. On failure current_ keeps its old value.
    const std::int32_t reached = inner_->seek(static_cast<std::int32_t>(target));
    if (reached < 0) return -1;
    current_ = reached;
    return reached - origin_;
}

std::int32_t SubFile::placeInner(std::int32_t count) {
    // With origin 100, length 50 and current 140, 10 bytes are left, so a count of 20 becomes 10.
    const std::int64_t left = std::int64_t{origin_} + length_ - current_;
    const std::int32_t n = left <= 0 ? 0 : (count < left ? count : static_cast<std::int32_t>(left));
    if (n == 0) return 0;
    // Another user of the inner file may have moved it since our last call.
    if (inner_->seek(current_) != current_) return -1;
    return n;
}

std::int32_t SubFile::read(void* buffer, std::int32_t count) {
    if (!inner_ || count < 0) return -1;
    const std::int32_t n = placeInner(count);
    if (n <= 0) return n;
    const std::int32_t got = inner_->read(buffer, n);
    // Advances by what really arrived, so a short read leaves current_ right behind the last byte
    // delivered.
    if (got > 0) current_ += got;
    return got;
}

std::int32_t SubFile::write(const void* buffer, std::int32_t count) {
    if (!inner_ || count < 0) return -1;
    const std::int32_t n = placeInner(count);
    if (n <= 0) return n;
    const std::int32_t put = inner_->write(buffer, n);
    if (put > 0) current_ += put;
    return put;
}

std::int32_t SubFile::size() { return inner_ ? length_ : 0; }

std::int32_t SubFile::tell() { return inner_ ? current_ - origin_ : 0; }

std::int32_t SubFile::flush() { return inner_ ? inner_->flush() : -1; }

const std::uint8_t* SubFile::memoryBlock(std::int32_t& size) {
    if (!inner_) return nullptr;
    std::int32_t innerSize = 0;
    const std::uint8_t* block = inner_->memoryBlock(innerSize);
    // A range that runs past the inner file reads short: only the plain reads know how.
    if (block == nullptr || std::int64_t{origin_} + length_ > innerSize) return nullptr;
    size = length_;
    return block + origin_;
}
