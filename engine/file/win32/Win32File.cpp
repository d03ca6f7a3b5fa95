#include "engine/file/win32/Win32File.h"

#include <functional>
#include <utility>

#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kWin32FileSource = "file/win32_file";

std::int32_t narrowed(std::int64_t value) {
    if (value < 0 || value > INT32_MAX) return -1;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::function<void()> Win32File::beforeReplaceHook_;

void Win32File::setBeforeReplaceHookForTests(std::function<void()> hook) { beforeReplaceHook_ = std::move(hook); }

Win32File::Win32File(platform::FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

Win32File::Win32File(platform::FileDescriptor descriptor, std::string temporaryPath, std::string targetPath)
    : descriptor_(std::move(descriptor)),
      temporaryPath_(std::move(temporaryPath)),
      targetPath_(std::move(targetPath)) {}

Win32File::~Win32File() {
    // A save released without commit() stopped part-way (a writer that gave
    // up, an exception): the old file stays as it was.
    if (!temporaryPath_.empty()) {
        failed_ = true;
        finishSave();
    }
}

bool Win32File::commit() {
    if (temporaryPath_.empty()) return !failed_ && descriptor_.flush();
    return finishSave();
}

bool Win32File::finishSave() {
    // The bytes must be on the disk before the name points at them, or a crash
    // could leave an empty file where the old one was.
    bool saved = !failed_ && descriptor_.flush();
    // The descriptor's lock keeps another instance's sweep away from the
    // temporary: it is let go only once the file has its name.
    if (saved && beforeReplaceHook_) beforeReplaceHook_();
    if (saved) saved = platform::renamePath(temporaryPath_, targetPath_);
    if (!saved) {
        platform::removeFile(temporaryPath_);
        reportWarning(kWin32FileSource, __LINE__, "Save of %s failed; the previous file is kept", targetPath_.c_str());
    }
    descriptor_.close();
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
