/*
 * Serves File calls straight from a caller's memory block, with a position kept beside it. Both
 * opens go through attach(), which differs only in the read-only mark; reads and writes copy at
 * the position and stop at the block's end. The block must outlive its attachment.
 */
#include "engine/file/RamFile.h"

#include <cstring>

RamFile::~RamFile() { close(); }

String RamFile::className() const { return String("RamFile"); }

bool RamFile::attach(std::uint8_t* data, std::int32_t size, bool readOnly) {
    // Detaching first means a refused block leaves nothing of the earlier one. A null block of
    // size 0 is accepted as an empty file.
    close();
    if (size < 0 || (data == nullptr && size != 0)) return false;
    data_ = data;
    size_ = size;
    readOnly_ = readOnly;
    return true;
}

bool RamFile::open(void* data, std::int32_t size) { return attach(static_cast<std::uint8_t*>(data), size, false); }

bool RamFile::openReadOnly(const void* data, std::int32_t size) {
    // Never written through: writes are refused while readOnly_ is set.
    return attach(const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data)), size, true);
}

void RamFile::close() {
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    readOnly_ = false;
}

std::int32_t RamFile::seek(std::int32_t position) {
    if (position < 0) return -1;
    position_ = position;
    // Beyond the end the position is kept but the seek reports failure.
    return position_ > size_ ? -1 : position_;
}

std::int32_t RamFile::read(void* buffer, std::int32_t count) {
    if (count < 0) return -1;
    // With size 10 and position 8, a count of 5 copies 2 bytes. A position beyond the end gives 0,
    // and the early return then keeps memcpy away from a null block.
    const std::int32_t available = position_ < size_ ? size_ - position_ : 0;
    const std::int32_t n = count < available ? count : available;
    if (n == 0) return 0;
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int32_t RamFile::write(const void* buffer, std::int32_t count) {
    if (count < 0 || readOnly_) return -1;
    const std::int32_t available = position_ < size_ ? size_ - position_ : 0;
    const std::int32_t n = count < available ? count : available;
    if (n == 0) return 0;
    std::memcpy(data_ + position_, buffer, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int32_t RamFile::size() { return size_; }

std::int32_t RamFile::tell() { return position_; }

const std::uint8_t* RamFile::memoryBlock(std::int32_t& size) {
    size = size_;
    return data_;
}
