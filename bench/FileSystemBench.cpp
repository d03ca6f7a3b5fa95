// Opening and reading many small files through the file manager, against the
// physical work: reading the same bytes with plain open/read/close in the
// same run. The files come loose from a folder (spelt as stored, and in
// another letter case, which goes through the case-insensitive lookup) and
// as members of one archive (stored and deflated). Each benchmark runs after
// the reference and reports ratio_to_reference: its time per iteration over
// the reference's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

namespace {

constexpr int kFiles = 256;

using benchratio::PairTimer;

/// The one reference every benchmark here compares with.
constexpr char kReference[] = "open and read";

void reportRatio(benchmark::State& state, const PairTimer& timer) {
    benchratio::reportRatio(state, kReference, "ratio_to_reference", timer);
}

/// A folder of small files in a few subfolders, and archives holding the same files.
struct Fixture {
    testsupport::TempDir dir;
    std::vector<std::string> names;      // as stored: "Gui/Icon017.png"
    std::vector<std::string> otherCase;  // "gui/icon017.PNG"
    std::vector<std::string> hostPaths;  // for the reference
    std::int64_t totalBytes = 0;

    Fixture() {
        testsupport::ZipWriter stored, deflated;
        std::uint32_t state = 12345;
        for (int i = 0; i < kFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/Icon%03d.png",
                          i % 3 == 0   ? "Gui"
                          : i % 3 == 1 ? "Maps"
                                       : "Sprites",
                          i);
            std::string bytes(static_cast<std::size_t>(512 + (i * 37) % 3584), '\0');
            for (char& c : bytes) {
                state = state * 1664525u + 1013904223u;
                c = static_cast<char>((state >> 29) + 'a');
            }
            dir.write(std::string("loose/") + name, bytes);
            stored.stored(name, bytes);
            deflated.deflated(name, bytes);
            names.push_back(name);
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            otherCase.push_back(lower.substr(0, lower.size() - 3) + "PNG");
            hostPaths.push_back((dir.path() / "loose" / name).string());
            totalBytes += static_cast<std::int64_t>(bytes.size());
        }
        dir.write("stored/data.qel", stored.bytes());
        dir.write("deflated/data.qel", deflated.bytes());
    }

    String folder(const char* name) const { return String((dir.path() / name).c_str()); }
};

const Fixture& fixture() {
    static const Fixture made;
    return made;
}

void readThroughManager(benchmark::State& state, const char* folder, const std::vector<std::string>& names) {
    const Fixture& files = fixture();
    FileManager manager;
    manager.setSearchPath(files.folder(folder));
    std::vector<String> paths;
    for (const std::string& name : names) paths.emplace_back(name.c_str());
    std::vector<char> buffer(4096);
    const PairTimer timer;
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const String& path : paths) {
            const Ref<File> file = manager.openRef(path, 1);
            if (!file) {
                state.SkipWithError("a file could not be opened");
                return;
            }
            for (std::int32_t got; (got = file->read(buffer.data(), 4096)) > 0;) total += got;
        }
        if (total != files.totalBytes) state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    reportRatio(state, timer);
    state.SetBytesProcessed(state.iterations() * files.totalBytes);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_PosixOpenReadCloseReference(benchmark::State& state) {
    const Fixture& files = fixture();
    std::vector<char> buffer(4096);
    const PairTimer timer;
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const std::string& path : files.hostPaths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                state.SkipWithError("a file could not be opened");
                return;
            }
            for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
    benchratio::recordReference(state, kReference, timer);
    state.SetBytesProcessed(state.iterations() * files.totalBytes);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_FileManagerLooseFiles(benchmark::State& state) { readThroughManager(state, "loose", fixture().names); }

void BM_FileManagerLooseFilesOtherCase(benchmark::State& state) {
    readThroughManager(state, "loose", fixture().otherCase);
}

void BM_FileManagerStoredArchiveMembers(benchmark::State& state) {
    readThroughManager(state, "stored", fixture().otherCase);
}

void BM_FileManagerDeflatedArchiveMembers(benchmark::State& state) {
    readThroughManager(state, "deflated", fixture().names);
}

}  // namespace

BENCHMARK(BM_PosixOpenReadCloseReference);
BENCHMARK(BM_FileManagerLooseFiles);
BENCHMARK(BM_FileManagerLooseFilesOtherCase);
BENCHMARK(BM_FileManagerStoredArchiveMembers);
BENCHMARK(BM_FileManagerDeflatedArchiveMembers);
