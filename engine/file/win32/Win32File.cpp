#include "engine/file/win32/Win32File.h"

#include <utility>

#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kWin32FileSource = "file/win32_file";

std::int32_t narrowed(std::int64_t value) {
    if (value < 0 || value > INT32_MAX) return -1;
    return static_cast<std::int32_t>(value);
}

}  // namespace

Win32File::Win32File(platform::FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

Win32File::Win32File(platform::FileDescriptor descriptor, std::string temporaryPath, std::string targetPath)
    : descriptor_(std::move(descriptor)),
      temporaryPath_(std::move(temporaryPath)),
      targetPath_(std::move(targetPath)) {}

Win32File::~Win32File() {
    if (!temporaryPath_.empty()) finishSave();
}

bool Win32File::commit() {
    if (temporaryPath_.empty()) return !failed_ && descriptor_.flush();
    return finishSave();
}

bool Win32File::finishSave() {
    // The bytes must be on the disk before the name points at them, or a crash
    // could leave an empty file where the old one was.
    bool saved = !failed_ && descriptor_.flush();
    descriptor_.close();
    if (saved) saved = platform::renamePath(temporaryPath_, targetPath_);
    if (!saved) {
        platform::removeFile(temporaryPath_);
        reportWarning(kWin32FileSource, __LINE__, "Save of %s failed; the previous file is kept", targetPath_.c_str());
    }
    temporaryPath_.clear();
    return saved;
}

std::int32_t Win32File::noted(std::int32_t result) {
    if (result < 0 && !temporaryPath_.empty()) failed_ = true;
    return result;
}

String Win32File::className() const { return String("Win32File"); }

std::int32_t Win32File::seekTo(std::int64_t offset, platform::SeekFrom from) {
    // The position must stay what a File position can hold; the host would
    // happily go past it.
    std::int64_t target = offset;
    if (from == platform::SeekFrom::Current) {
        const std::int64_t here = descriptor_.tell();
        if (here < 0) return -1;
        target += here;
    } else if (from == platform::SeekFrom::End) {
        const std::int64_t length = descriptor_.size();
        if (length < 0) return -1;
        target += length;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    return noted(narrowed(descriptor_.seek(target, platform::SeekFrom::Start)));
}

std::int32_t Win32File::seek(std::int32_t position) { return seekTo(position, platform::SeekFrom::Start); }

std::int32_t Win32File::seekRelative(std::int32_t delta) { return seekTo(delta, platform::SeekFrom::Current); }

std::int32_t Win32File::seekFromEnd(std::int32_t delta) { return seekTo(delta, platform::SeekFrom::End); }

std::int32_t Win32File::read(void* buffer, std::int32_t count) {
    if (count < 0 || (buffer == nullptr && count > 0)) return -1;
    return narrowed(descriptor_.read(buffer, count));
}

std::int32_t Win32File::write(const void* buffer, std::int32_t count) {
    if (count < 0 || (buffer == nullptr && count > 0)) return noted(-1);
    return noted(narrowed(descriptor_.write(buffer, count)));
}

std::int32_t Win32File::size() { return narrowed(descriptor_.size()); }

std::int32_t Win32File::tell() { return noted(narrowed(descriptor_.tell())); }

std::int32_t Win32File::flush() { return noted(descriptor_.flush() ? 0 : -1); }
