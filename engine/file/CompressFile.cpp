/*
 * Deflates written bytes into an output buffer that writePending empties into the destination.
 * open reserves the length field, write feeds zlib, and flush ends the stream and returns to fill
 * the field in. Flushing is therefore final: zlib takes no further bytes afterwards, and close
 * flushes by itself. A refused destination write sets failed_, which blocks all further output
 * until the next open. The destination must not be moved by others in between.
 */
#include "engine/file/CompressFile.h"

#include "engine/file/UncompressFile.h"

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

bool writeLength(File& destination, std::uint32_t length) {
    // Shifts fix the byte order whatever the host uses: 0x01020304 goes out as 04 03 02 01.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    return destination.write(bytes, 4) == 4;
}

}  // namespace

CompressFile::~CompressFile() { close(); }

String CompressFile::className() const { return String("CompressFile"); }

bool CompressFile::open(File* destination, std::int32_t bufferSize) {
    close();
    if (destination == nullptr || bufferSize < 1) return false;
    // Kept on the heap because zlib's state points back to its z_stream; moving the unique_ptr
    // leaves the structure where it is.
    auto stream = std::make_unique<z_stream>();
    stream->zalloc = Z_NULL;
    stream->zfree = Z_NULL;
    stream->opaque = Z_NULL;
    if (deflateInit2(stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    const bool placed = writeLength(*destination, 0);
    // The place just behind the four length bytes. An answer below 4 could not be right, and flush
    // would later seek to a negative position.
    const std::int32_t dataStart = placed ? destination->tell() : -1;
    if (dataStart < 4) {
        // The unique_ptr frees only the structure; zlib's own state needs deflateEnd.
        deflateEnd(stream.get());
        return false;
    }
    stream_ = std::move(stream);
    destination_ = Ref<File>::share(destination);
    output_.assign(static_cast<std::size_t>(bufferSize), 0);
    stream_->next_out = output_.data();
    stream_->avail_out = static_cast<uInt>(output_.size());
    dataStart_ = dataStart;
    count_ = 0;
    failed_ = false;
    return true;
}

bool CompressFile::close() {
    if (!destination_) return true;
    // Must come before deflateEnd, which discards whatever zlib still holds.
    const bool finished = flush() == 0;
    deflateEnd(stream_.get());
    stream_.reset();
    destination_.reset();
    std::vector<std::uint8_t>().swap(output_);
    std::vector<std::uint8_t>().swap(zeroes_);
    dataStart_ = 0;
    count_ = 0;
    failed_ = false;
    return finished;
}

std::int32_t CompressFile::pendingBytes() const {
    return static_cast<std::int32_t>(output_.size() - stream_->avail_out);
}

bool CompressFile::writePending() {
    // Counted before avail_out is reset, as the count is derived from it.
    const std::int32_t pending = pendingBytes();
    stream_->next_out = output_.data();
    stream_->avail_out = static_cast<uInt>(output_.size());
    if (pending == 0) return true;
    if (destination_->write(output_.data(), pending) != pending) failed_ = true;
    return !failed_;
}

bool CompressFile::setLevel(int level) {
    if (!destination_ || failed_) return false;
    for (;;) {
        // Each round starts with an empty buffer; a round that puts nothing in it ends the loop,
        // since another try would get no further.
        if (!writePending()) return false;
        const int result = deflateParams(stream_.get(), level, Z_DEFAULT_STRATEGY);
        if (result == Z_OK) return true;
        // Z_BUF_ERROR: the output buffer filled while the old level's data
        // was flushed; pass it on and try again.
        if (result != Z_BUF_ERROR || pendingBytes() == 0) return false;
    }
}

std::int32_t CompressFile::read(void*, std::int32_t) { return -1; }

std::int32_t CompressFile::write(const void* buffer, std::int32_t count) {
    if (!destination_ || failed_ || count < 0) return -1;
    if (count == 0) return 0;
    // Checked in 64 bits before zlib sees a byte, so a write that is too long is refused whole.
    if (std::uint64_t{count_} + static_cast<std::uint32_t>(count) > kMaxUncompressedLength) return -1;
    stream_->next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    stream_->avail_in = static_cast<uInt>(count);
    std::int32_t answer = 0;
    for (;;) {
        if (stream_->avail_in == 0) break;
        // deflate can make no progress without output room, so a full buffer is emptied first.
        if (stream_->avail_out == 0 && !writePending()) {
            answer = -1;
            break;
        }
        const int result = deflate(stream_.get(), Z_NO_FLUSH);
        if (result == Z_STREAM_END) break;
        if (result != Z_OK) {
            answer = -1;
            break;
        }
    }
    if (answer == 0) answer = count - static_cast<std::int32_t>(stream_->avail_in);
    // Taken from zlib even after a failure, so count_ matches what the stream really consumed.
    count_ = static_cast<std::uint32_t>(stream_->total_in);
    // The caller's buffer is only valid during the call, so no pointer to it may stay behind.
    stream_->next_in = Z_NULL;
    stream_->avail_in = 0;
    return answer;
}

std::int32_t CompressFile::seek(std::int32_t position) {
    if (!destination_ || position < 0) return -1;
    const auto target = static_cast<std::uint32_t>(position);
    // Deflated data cannot be taken back, so positions before count_ are refused.
    if (target < count_ || target > kMaxUncompressedLength) return -1;
    while (count_ < target) {
        const std::uint32_t gap = target - count_;
        // Pieces are at most one buffer long: from 10 to 150000 with a buffer of 65536, the writes
        // are 65536, 65536 and 18918 bytes. write advances count_ and so ends the loop.
        const std::int32_t piece =
            gap < output_.size() ? static_cast<std::int32_t>(gap) : static_cast<std::int32_t>(output_.size());
        if (zeroes_.size() < static_cast<std::size_t>(piece)) zeroes_.assign(static_cast<std::size_t>(piece), 0);
        if (write(zeroes_.data(), piece) != piece) return -1;
    }
    return static_cast<std::int32_t>(count_);
}

std::int32_t CompressFile::size() { return static_cast<std::int32_t>(count_); }

std::int32_t CompressFile::tell() { return static_cast<std::int32_t>(count_); }

std::int32_t CompressFile::flush() {
    if (!destination_ || !stream_ || failed_) return -1;
    bool finished = false;
    for (;;) {
        // Standing at the top, this also passes on the output of the last deflate before the loop
        // ends.
        if (!writePending()) return -1;
        if (finished) break;
        int result = deflate(stream_.get(), Z_FINISH);
        // Nothing left to do with an empty output buffer.
        if (result == Z_BUF_ERROR) result = Z_OK;
        if (result != Z_OK && result != Z_STREAM_END) return -1;
        // Room left in the buffer means zlib had nothing more to give; a full buffer calls for
        // another round.
        finished = result == Z_STREAM_END || stream_->avail_out > 0;
    }
    count_ = static_cast<std::uint32_t>(stream_->total_in);
    // Remembered so that the destination ends up behind the compressed data again, not behind the
    // length field.
    const std::int32_t here = destination_->tell();
    if (here < 0 || destination_->seek(dataStart_ - 4) != dataStart_ - 4) return -1;
    if (!writeLength(*destination_, count_)) return -1;
    if (destination_->seek(here) != here) return -1;
    return 0;
}
