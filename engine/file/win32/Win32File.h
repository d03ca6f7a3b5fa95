#pragma once
// A disk file: one open descriptor, each operation one call of the host.

#include <cstdint>

#include "engine/file/File.h"
#include "platform/fs/Fs.h"

class Win32File : public File {
public:
    /// Takes over the descriptor; it is closed when the file goes.
    explicit Win32File(platform::FileDescriptor descriptor);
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

    int descriptor() const { return descriptor_.get(); }

private:
    std::int32_t seekTo(std::int64_t offset, platform::SeekFrom from);

    platform::FileDescriptor descriptor_;
};
