#include "engine/file/win32/Win32MmapFile.h"

#include <utility>

#include "engine/report/ErrorReporter.h"

namespace {
constexpr const char* kMmapFileSource = "file/win32_mmap_file";
}

Win32MmapFile::~Win32MmapFile() { close(); }

String Win32MmapFile::className() const { return String("Win32MmapFile"); }

bool Win32MmapFile::open(platform::FileDescriptor& descriptor, std::int32_t mode) {
    close();
    if (!descriptor.isOpen()) {
        reportWarning(kMmapFileSource, __LINE__, "_getOsfhandle() failed");
        return false;
    }
    // Append modes write too, although they lack the write bit: a read-only
    // view must never stand in for them.
    if (mode != 1) {
        reportWarning(kMmapFileSource, __LINE__, "Memory mapped write currently unsupported");
        return false;
    }
    const std::int64_t length = descriptor.size();
    if (length > kLargestMapped) return false;
    // The host cannot map an empty file either.
    if (length <= 0) {
        reportWarning(kMmapFileSource, __LINE__, "Failed CreateFileMapping()");
        return false;
    }
    platform::MappedFile view;
    if (!view.map(descriptor)) {
        reportWarning(kMmapFileSource, __LINE__, "Failed MapViewOfFile()");
        return false;
    }
    if (!RamFile::openReadOnly(view.data(), static_cast<std::int32_t>(view.size()))) return false;
    view_ = std::move(view);
    descriptor_ = std::move(descriptor);
    return true;
}

void Win32MmapFile::close() {
    RamFile::close();
    view_.unmap();
    descriptor_.close();
}
