#pragma once
// A read-only disk file served from a mapped view of the whole file, for
// callers that read in large blocks. Files above 10 MiB, empty files and
// writing modes are not mapped; the folder device then falls back to a
// buffered file.

#include <cstdint>

#include "engine/file/RamFile.h"
#include "platform/fs/Fs.h"

class Win32MmapFile : public RamFile {
public:
    /// The largest file that is mapped.
    static constexpr std::int64_t kLargestMapped = 10 * 1024 * 1024;

    Win32MmapFile() = default;
    ~Win32MmapFile() override;

    String className() const override;

    /// Maps the file open on the descriptor for reading (mode 1 only). On
    /// success the file takes the descriptor over; on failure the descriptor
    /// stays with the caller, still open. Reports a warning for a closed
    /// descriptor, a writing mode, an empty file or a failed mapping; a file
    /// above kLargestMapped is refused silently.
    bool open(platform::FileDescriptor& descriptor, std::int32_t mode);
    /// Unmaps the view and closes the descriptor.
    void close();
    bool isMapped() const { return view_.isMapped(); }

private:
    platform::MappedFile view_;
    platform::FileDescriptor descriptor_;
};
