#include "engine/stream/Stream.h"

#include <typeinfo>

#include "engine/file/BufferedFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BlockCopies.h"

namespace {

bool isPlainStringFile(const File* file) { return file != nullptr && typeid(*file) == typeid(StringFile); }

}  // namespace

Stream::~Stream() { state_ = kBad; }

Stream::Stream(const Stream& other) { assign(other); }

Stream& Stream::operator=(const Stream& other) {
    assign(other);
    return *this;
}

void Stream::attach(bool retain, File* file) {
    file_ = retain ? Ref<File>::share(file) : Ref<File>::adopt(file);
    fileIsText_ = isPlainStringFile(file_.get());
    flags_ = 0;
    precision_ = kDefaultPrecision;
    fill_ = ' ';
    width_ = 0;
    state_ = file_ ? 0 : kBad;
}

void Stream::assign(const Stream& other) {
    if (this == &other) return;
    file_ = other.file_;
    fileIsText_ = other.fileIsText_;
    state_ = other.state_;
    flags_ = other.flags_;
    precision_ = other.precision_;
    fill_ = other.fill_;
    width_ = other.width_;
}

namespace {

bool& blockCopiesOn() {
    thread_local bool on = true;
    return on;
}

}  // namespace

namespace streamcopy {

void setBlockCopies(bool on) { blockCopiesOn() = on; }

}  // namespace streamcopy

bool Stream::copyBytes(File& from, File& to) {
    // Whole files are copied this way (entity files at every load): a byte
    // at a time costs more than reading them. A buffered file reads its inner
    // file a window at a time whatever is asked of it and delivers what it
    // has before a failure, so its blocks hold what its bytes would; another
    // file may fail a whole block where single bytes would have got through.
    if (blockCopiesOn() && typeid(from) == typeid(BufferedFile) && !from.hasLookAhead()) {
        to.clearLookAhead();
        char block[16384];
        constexpr auto kBlock = static_cast<std::int32_t>(sizeof block);
        for (;;) {
            const std::int32_t got = from.read(block, kBlock);
            if (got > 0 && to.write(block, got) != got) {
                // The byte copy stops at the byte the target refuses: so does this.
                for (std::int32_t i = 0; i < got; ++i) {
                    if (to.putc(static_cast<unsigned char>(block[i])) != 0) return false;
                }
            }
            // A short block ends where the file ended or failed, as the next single byte would have.
            if (got < kBlock) return true;
        }
    }
    for (std::int32_t c = from.getc(); c != -1; c = from.getc()) {
        if (to.putc(c) != 0) return false;
    }
    return true;
}

std::int32_t Stream::checkedPosition(std::int32_t answer) {
    if (answer == -1) state_ |= kFail;
    return answer;
}

std::int32_t Stream::seek(std::int32_t position) {
    if (!file_) return checkedPosition(-1);
    file_->clearLookAhead();
    return checkedPosition(file_->seek(position));
}

std::int32_t Stream::seekRelative(std::int32_t delta) {
    if (!file_) return checkedPosition(-1);
    // The file stands one byte ahead while it holds a look-ahead.
    std::int64_t fileDelta = delta;
    if (file_->hasLookAhead()) --fileDelta;
    file_->clearLookAhead();
    if (fileDelta < INT32_MIN) return checkedPosition(-1);
    return checkedPosition(file_->seekRelative(static_cast<std::int32_t>(fileDelta)));
}

std::int32_t Stream::seekFromEnd(std::int32_t delta) {
    if (!file_) return checkedPosition(-1);
    file_->clearLookAhead();
    return checkedPosition(file_->seekFromEnd(delta));
}

std::int32_t Stream::tell() {
    if (!file_) return checkedPosition(-1);
    // A StringFile always stands where it says: no seek is needed to ask it.
    if (fileIsText_ && !file_->hasLookAhead()) return static_cast<StringFile*>(file_.get())->StringFile::tell();
    if (!returnLookAhead()) return checkedPosition(-1);
    return checkedPosition(file_->seekRelative(0));
}

bool Stream::returnLookAhead() {
    if (!file_ || !file_->hasLookAhead()) return true;
    if (file_->seekRelative(-1) == -1) return false;
    file_->clearLookAhead();
    return true;
}

bool Stream::stepBack(std::int32_t count) {
    if (!file_) return false;
    std::int64_t back = count;
    if (file_->hasLookAhead()) ++back;
    if (back == 0) return true;
    if (back > INT32_MAX) return false;
    if (file_->seekRelative(static_cast<std::int32_t>(-back)) == -1) return false;
    file_->clearLookAhead();
    return true;
}

