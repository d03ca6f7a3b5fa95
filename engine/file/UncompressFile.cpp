/*
 * Two read-only File faces over Inflater. UncompressFile reads the length from the data and
 * expects a zlib stream; UnzipFile is told the length and expects raw deflate, from a File or
 * directly from a RamFile's block. In both, source_ marks the file as open and holds the reference
 * that keeps the source alive, because Inflater stores only a plain pointer. Closing therefore
 * ends the inflater before it lets the source go.
 */
#include "engine/file/UncompressFile.h"

#include "engine/file/Inflater.h"
#include "engine/file/RamFile.h"

namespace {

constexpr int kZlibWindowBits = 15;
// A negative value tells zlib to expect neither header nor checksum; 15 in either form allows the
// largest window, 32 KB.
constexpr int kRawDeflateWindowBits = -15;
constexpr std::int32_t kScratchSize = 65536;

/// The skip buffer every UnzipFile shares; made on first use.
std::uint8_t* sharedScratch() {
    // Skipped bytes are written here and never looked at, so one block can serve all the files.
    static const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[kScratchSize]);
    return scratch.get();
}

bool readLength(File& source, std::uint32_t& length) {
    std::uint8_t bytes[4];
    if (source.read(bytes, 4) != 4) return false;
    // Assembled byte by byte, whatever the host's byte order: 10 27 00 00 in hex gives 0x2710,
    // which is 10000.
    length = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
             std::uint32_t{bytes[3]} << 24;
    return true;
}

}  // namespace

UncompressFile::UncompressFile() : inflater_(std::make_unique<Inflater>()) {}

UncompressFile::~UncompressFile() { close(); }

String UncompressFile::className() const { return String("UncompressFile"); }

bool UncompressFile::open(File* source, std::int32_t bufferSize) {
    close();
    if (source == nullptr || bufferSize < 1) return false;
    std::uint32_t length = 0;
    // The limit also keeps the length within std::int32_t, which size(), tell() and the seeks rely
    // on.
    if (!readLength(*source, length) || length > kMaxUncompressedLength) return false;
    // Taken after the length field, so going back restarts at the zlib data and not at the four
    // length bytes.
    const std::int32_t dataStart = source->tell();
    if (!inflater_->start(source, dataStart, length, bufferSize, kZlibWindowBits, true)) return false;
    source_ = Ref<File>::share(source);
    bufferSize_ = bufferSize;
    return true;
}

void UncompressFile::close() {
    if (!source_) return;
    // Must run while the inflater and the source are both still there: it moves the source back
    // over input that was read ahead.
    flush();
    inflater_->end();
    source_.reset();
    std::vector<std::uint8_t>().swap(skipBuffer_);
    bufferSize_ = 0;
}

std::int32_t UncompressFile::read(void* buffer, std::int32_t count) {
    if (!source_) return -1;
    return inflater_->read(buffer, count);
}

std::int32_t UncompressFile::write(const void*, std::int32_t) { return -1; }

std::int32_t UncompressFile::seek(std::int32_t position) {
    if (!source_ || position < 0) return -1;
    if (skipBuffer_.empty()) {
        const std::uint32_t wanted = inflater_->length() < static_cast<std::uint32_t>(bufferSize_)
                                         ? inflater_->length()
                                         : static_cast<std::uint32_t>(bufferSize_);
        // No larger than the whole content: a length of 300 with a 65536-byte buffer needs only
        // 300. At least 1, because Inflater::seek refuses an empty scratch buffer.
        skipBuffer_.resize(wanted > 0 ? wanted : 1);
    }
    return inflater_->seek(position, skipBuffer_.data(), static_cast<std::int32_t>(skipBuffer_.size()));
}

std::int32_t UncompressFile::size() { return source_ ? static_cast<std::int32_t>(inflater_->length()) : -1; }

std::int32_t UncompressFile::tell() { return source_ ? static_cast<std::int32_t>(inflater_->position()) : 0; }

std::int32_t UncompressFile::flush() {
    if (!source_) return -1;
    return inflater_->giveBack();
}

UnzipFile::UnzipFile() : inflater_(std::make_unique<Inflater>()) {}

UnzipFile::~UnzipFile() { close(); }

String UnzipFile::className() const { return String("UnzipFile"); }

bool UnzipFile::open(File* source, std::uint32_t uncompressedSize, std::int32_t bufferSize) {
    close();
    if (source == nullptr || bufferSize < 1 || uncompressedSize > kMaxUncompressedLength) return false;
    const std::int32_t dataStart = source->tell();
    // Without give-back the source stays wherever the last buffered read left it, which can be
    // beyond the member's data.
    if (!inflater_->start(source, dataStart, uncompressedSize, bufferSize, kRawDeflateWindowBits, false)) return false;
    source_ = Ref<File>::share(source);
    inMemory_ = false;
    return true;
}

bool UnzipFile::openInMemory(RamFile* source, std::uint32_t uncompressedSize) {
    close();
    if (source == nullptr || uncompressedSize > kMaxUncompressedLength) return false;
    const std::int32_t dataStart = source->tell();
    const std::int32_t blockSize = source->size();
    // A RamFile can stand beyond its end after a failed seek, which would make the available size
    // negative.
    if (dataStart < 0 || dataStart > blockSize) return false;
    // The member's compressed size is not known here; inflate stops at the
    // stream's end, and never reads past the block.
    const std::uint8_t* data = source->data() == nullptr ? nullptr : source->data() + dataStart;
    if (!inflater_->startInMemory(data, blockSize - dataStart, uncompressedSize, kRawDeflateWindowBits)) return false;
    // The reference keeps the RamFile object, not its memory: the block must stay attached and
    // unchanged while this file is open. The RamFile's own position is not moved.
    source_ = Ref<File>::share(source);
    inMemory_ = true;
    return true;
}

void UnzipFile::close() {
    if (!source_) return;
    inflater_->end();
    source_.reset();
}

std::int32_t UnzipFile::read(void* buffer, std::int32_t count) {
    if (!source_) return -1;
    return inflater_->read(buffer, count);
}

std::int32_t UnzipFile::write(const void*, std::int32_t) { return -1; }

std::int32_t UnzipFile::seek(std::int32_t position) {
    if (!source_) return -1;
    return inflater_->seek(position, sharedScratch(), kScratchSize);
}

std::int32_t UnzipFile::size() { return source_ ? static_cast<std::int32_t>(inflater_->length()) : -1; }

std::int32_t UnzipFile::tell() { return source_ ? static_cast<std::int32_t>(inflater_->position()) : 0; }

// Nothing is given back here, unlike in UncompressFile; an open file just answers success.
std::int32_t UnzipFile::flush() { return source_ ? 0 : -1; }
