#pragma once
// A disk file: one open descriptor, each operation one call of the host.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/file/File.h"
#include "platform/fs/Fs.h"

class Win32File : public File {
public:
    /// Takes over the descriptor; it is closed when the file goes.
    explicit Win32File(platform::FileDescriptor descriptor);
    /// A save: the descriptor writes a temporary file that commit() puts on the
    /// disk and renames over target, provided every write, seek and flush
    /// succeeded. A save that fails, or goes without commit(), is removed and
    /// target stays as it was.
    Win32File(platform::FileDescriptor descriptor, std::string temporaryPath, std::string targetPath);
    ~Win32File() override;

    String className() const override;

    std::int32_t seek(std::int32_t position) override;
    std::int32_t seekRelative(std::int32_t delta) override;
    std::int32_t seekFromEnd(std::int32_t delta) override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    /// The file's length; -1 when it cannot be read or is past what a position can hold.
    std::int32_t size() override;
    std::int32_t tell() override;
    /// Commits the file's data to the disk.
    std::int32_t flush() override;
    /// A save is renamed over its target now (the only way it ever is);
    /// answers whether that worked.
    bool commit() override;

    int descriptor() const { return descriptor_.get(); }
    /// Whether the file is a save that has met a failure and will not replace its target.
    bool saveFailed() const { return failed_; }
    /// Runs hook when a whole save is about to take its target's name (null: none).
    static void setBeforeReplaceHookForTests(std::function<void()> hook);

private:
    std::int32_t seekTo(std::int64_t offset, platform::SeekFrom from);
    /// Answers result, remembering a failure of a save.
    std::int32_t noted(std::int32_t result);
    bool finishSave();

    platform::FileDescriptor descriptor_;
    std::string temporaryPath_;
    std::string targetPath_;
    bool failed_ = false;
    static std::function<void()> beforeReplaceHook_;
};
