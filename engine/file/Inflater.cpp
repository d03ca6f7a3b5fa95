/*
 * Wraps a zlib inflate stream so that callers see a readable, seekable run of length_ uncompressed
 * bytes. Input comes either from a File, through input_ in pieces, or from one memory block
 * offered whole. read() pulls compressed bytes through refill(), and once the last byte is out
 * finish() makes sure the stream really ends there. A failure inside read() latches failed_, and
 * reads then answer -1 until rewind() or a new start. Deflate data has no way back, so seeking
 * backwards restarts from dataStart_ and inflates again.
 */
#include "engine/file/Inflater.h"

#include "engine/file/File.h"

Inflater::~Inflater() { end(); }

bool Inflater::begin(int windowBits) {
    // zlib's internal state keeps a pointer back to its z_stream, so the struct lives on the heap
    // and only the owning pointer moves. stream_ is set only after the init succeeds, which leaves
    // a refused start unstarted.
    auto stream = std::make_unique<z_stream>();
    stream->zalloc = Z_NULL;
    stream->zfree = Z_NULL;
    stream->opaque = Z_NULL;
    stream->next_in = Z_NULL;
    stream->avail_in = 0;
    if (inflateInit2(stream.get(), windowBits) != Z_OK) return false;
    stream_ = std::move(stream);
    position_ = 0;
    ended_ = false;
    failed_ = false;
    return true;
}

bool Inflater::start(File* source, std::int32_t dataStart, std::uint32_t length, std::int32_t bufferSize,
                     int windowBits, bool giveBackAtEnd) {
    end();
    if (source == nullptr || bufferSize < 1 || !begin(windowBits)) return false;
    source_ = source;
    // The source must already stand here: start() does not seek, and only rewind() uses the value.
    dataStart_ = dataStart;
    length_ = length;
    giveBackAtEnd_ = giveBackAtEnd;
    input_.resize(static_cast<std::size_t>(bufferSize));
    return true;
}

bool Inflater::startInMemory(const std::uint8_t* data, std::int32_t available, std::uint32_t length, int windowBits) {
    end();
    if ((data == nullptr && available != 0) || available < 0 || !begin(windowBits)) return false;
    memory_ = data;
    memorySize_ = available;
    length_ = length;
    stream_->next_in = const_cast<Bytef*>(memory_);
    stream_->avail_in = static_cast<uInt>(memorySize_);
    return true;
}

void Inflater::end() {
    if (stream_) inflateEnd(stream_.get());
    stream_.reset();
    source_ = nullptr;
    memory_ = nullptr;
    memorySize_ = 0;
    // Swapping with an empty vector frees the buffer's memory, which clear() would keep.
    std::vector<std::uint8_t>().swap(input_);
    position_ = length_ = 0;
    ended_ = failed_ = false;
}

std::int32_t Inflater::fail() {
    failed_ = true;
    return -1;
}

bool Inflater::refill() {
    // In memory everything was offered at the start.
    if (source_ == nullptr) return false;
    // Overwrites input_ from its beginning, so it may run only once avail_in is 0.
    const std::int32_t got = source_->read(input_.data(), static_cast<std::int32_t>(input_.size()));
    if (got <= 0) return false;
    stream_->next_in = input_.data();
    stream_->avail_in = static_cast<uInt>(got);
    return true;
}

bool Inflater::onStreamEnd() {
    ended_ = true;
    // The reset leaves next_in and avail_in alone, so giveBack() can still count the input lying
    // behind the stream's end.
    inflateReset(stream_.get());
    if (source_ != nullptr && giveBackAtEnd_) return giveBack() == 0;
    if (source_ != nullptr) stream_->avail_in = 0;
    return true;
}

bool Inflater::finish() {
    // zlib can deliver the last byte before it has processed the end marker and any trailer. One
    // spare byte of output lets it go on; if that byte gets filled, the stream is longer than
    // length_.
    std::uint8_t extra = 0;
    for (;;) {
        if (stream_->avail_in == 0 && !refill()) return false;
        stream_->next_out = &extra;
        stream_->avail_out = 1;
        const int result = inflate(stream_.get(), Z_NO_FLUSH);
        if (stream_->avail_out == 0) return false;
        if (result == Z_STREAM_END) return onStreamEnd();
        if (result != Z_OK && !(result == Z_BUF_ERROR && stream_->avail_in == 0)) return false;
    }
}

std::int32_t Inflater::read(void* buffer, std::int32_t count) {
    if (!stream_ || failed_ || count < 0) return -1;
    const std::uint32_t left = length_ - position_;
    // Clamps to what is left: with length 10 and position 8, a count of 5 becomes 2. At the end it
    // becomes 0, and the read answers 0.
    const auto wanted = static_cast<std::uint32_t>(count) < left ? static_cast<std::uint32_t>(count) : left;
    stream_->next_out = static_cast<Bytef*>(buffer);
    stream_->avail_out = wanted;
    while (stream_->avail_out > 0) {
        // The stream ended before the stored length was reached.
        if (ended_) return fail();
        if (stream_->avail_in == 0 && !refill()) return fail();
        const int result = inflate(stream_.get(), Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            if (!onStreamEnd() || stream_->avail_out > 0) return fail();
            break;
        }
        // Z_BUF_ERROR with no input left only means that zlib needs more, so the loop goes round
        // to refill().
        if (result != Z_OK && !(result == Z_BUF_ERROR && stream_->avail_in == 0)) return fail();
    }
    position_ += wanted;
    stream_->next_out = Z_NULL;
    // Also reached with nothing wanted, so an empty stream is checked on its first read.
    if (position_ == length_ && !ended_ && !finish()) return fail();
    return static_cast<std::int32_t>(wanted);
}

bool Inflater::rewind() {
    // Restarts decoding without allocating the inflate state again.
    inflateReset(stream_.get());
    position_ = 0;
    ended_ = false;
    failed_ = false;
    if (source_ == nullptr) {
        stream_->next_in = const_cast<Bytef*>(memory_);
        stream_->avail_in = static_cast<uInt>(memorySize_);
        return true;
    }
    stream_->avail_in = 0;
    if (source_->seek(dataStart_) != dataStart_) {
        failed_ = true;
        return false;
    }
    return true;
}

std::int32_t Inflater::seek(std::int32_t position, std::uint8_t* scratch, std::int32_t scratchSize) {
    if (!stream_ || position < 0 || scratchSize < 1) return -1;
    const auto target = static_cast<std::uint32_t>(position);
    if (target < position_ && !rewind()) return -1;
    // From 100000 to 250000 with a 65536-byte scratch buffer the reads are 65536, 65536 and 18928.
    // A target past the length ends in a short read, and the answer is then the length.
    while (position_ < target) {
        const std::uint32_t distance = target - position_;
        const std::int32_t piece =
            distance < static_cast<std::uint32_t>(scratchSize) ? static_cast<std::int32_t>(distance) : scratchSize;
        const std::int32_t got = read(scratch, piece);
        if (got < 0) return -1;
        if (got < piece) break;
    }
    return static_cast<std::int32_t>(position_);
}

std::int32_t Inflater::giveBack() {
    if (!stream_) return -1;
    if (source_ == nullptr || stream_->avail_in == 0) return 0;
    const auto unread = static_cast<std::int32_t>(stream_->avail_in);
    // With the leftover dropped and the source moved back over it, the next refill() reads those
    // same bytes again, so reading can go on after a giveBack().
    stream_->avail_in = 0;
    if (source_->seekRelative(-unread) < 0) return -1;
    return 0;
}
