#pragma once
// What the archive device's tests share: archive files in memory or behind a
// window as a disk file would be, a device over them, and whole-member reads.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/zip/ZipFileDevice.h"
#include "engine/object/Ref.h"
#include "tests/support/MemoryFiles.h"

namespace ziptest {

using testsupport::OwnedRamFile;

/// How the archive file reaches the device: held in memory, or as a disk
/// file would (through a window, not a RamFile).
enum class Backing { Memory, Buffered };
inline void PrintTo(Backing b, std::ostream* os) { *os << (b == Backing::Memory ? "Memory" : "Buffered"); }

inline Ref<File> archiveFile(const std::string& bytes, Backing backing) {
    auto ram = makeRef<OwnedRamFile>(bytes);
    if (backing == Backing::Memory) return ram;
    auto buffered = makeRef<BufferedFile>();
    buffered->open(ram.get(), 4096);
    return buffered;
}

inline Ref<ZipFileDevice> deviceOver(const std::vector<std::string>& archives, Backing backing = Backing::Buffered) {
    auto device = makeRef<ZipFileDevice>();
    for (const std::string& bytes : archives) device->addArchive(archiveFile(bytes, backing).get());
    device->finish();
    return device;
}

/// The whole member, or "<null>" when it does not open, or "<error>" when a read fails.
inline std::string readMember(ZipFileDevice& device, const char* path) {
    Ref<File> file = Ref<File>::adopt(device.open(path, 1));
    if (!file) return "<null>";
    std::string out;
    char buffer[700];
    for (;;) {
        const std::int32_t got = file->read(buffer, sizeof buffer);
        if (got < 0) return "<error>";
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

}  // namespace ziptest
