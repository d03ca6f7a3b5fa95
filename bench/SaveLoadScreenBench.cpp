// Opening the save and load screen over 200 saved games, which should cost
// little more than listing their folder (headers are read only when a row is
// drawn or selected), and reading one row's header against a raw read of the
// same bytes. ratio_to_listing and ratio_to_raw_read are the screen's times
// over the references measured first in the same run.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/BenchRatio.h"
#include "engine/file/File.h"
#include "engine/file/FileDevice.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/FilterManager.h"
#include "engine/image/Image32.h"
#include "engine/stream/BOStream.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "platform/fs/Fs.h"

namespace {

// Four benchmarks work as two pairs over one shared folder of saves. The first of each pair times
// a plain file operation and records it under a work name; the second times the screen's own code
// and reports its ratio under the same name. Each calls saveFolderBench before it starts its
// timer, so building the folder is never part of a measurement.
constexpr int kSaves = 200;
const char* const kListingWork = "save folder listed";
const char* const kHeaderWork = "header bytes read";

/// Drive C on a fresh host folder holding 200 saves, each a header with both pictures.
struct SaveFolderBench {
    // The process id keeps two runs at the same time out of each other's folder; the constructor
    // still empties it first, since an id can come round again.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-save-screen-bench-" + std::to_string(::getpid()));
    WWindowManager windows{nullptr, nullptr};
    std::size_t headerBytes = 0;

    SaveFolderBench() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::setenv("QEL_DRIVE_C", folder.c_str(), 1);
        // Follows the setting of QEL_DRIVE_C, so that the /c:/ paths below reach the new folder.
        platform::resetDrives();
        platform::invalidateNameCache();
        fileManager().create();
        fileManager().setSearchPath(String(folder.c_str()));
        imageFormatManager().create();
        FilterManager::create();
        windows.setSize(Point(800, 600));
        SaveHeader header;
        Image32 picture(Point(280, 165));
        // Red follows x and wraps past 255, so column 279 holds 23; green follows y, at most 164,
        // and does not wrap.
        for (std::int32_t y = 0; y < 165; ++y)
            for (std::int32_t x = 0; x < 280; ++x)
                picture.setPixel(Point(x, y),
                                 Color(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255));
        header.setThumbnails(picture);
        header.leaderName = "Leader";
        Ref<StringFile> bytes = makeRef<StringFile>();
        {
            // The block ends the stream before the text is measured, so anything its destructor
            // still writes is counted in headerBytes.
            BOStream out(true, bytes.get());
            header.write(out);
        }
        headerBytes = bytes->text().length();
        // The length is passed explicitly because a binary header may contain zero bytes, which
        // would cut a plain C string short. The filler makes each file 200,000 bytes longer than
        // its header.
        const std::string game = std::string(bytes->text().c_str(), headerBytes) + std::string(200000, 'g');
        for (int i = 0; i < kSaves; ++i) {
            Ref<File> file = fileManager().openRef(String(("/c:/save" + std::to_string(i) + ".sav").c_str()), 2);
            // A save that cannot be opened is left out; openSaveScreen then finds fewer than
            // kSaves rows and reports it.
            if (!file) continue;
            file->write(game.data(), static_cast<std::int32_t>(game.size()));
            file->commit();
        }
    }
    ~SaveFolderBench() { std::filesystem::remove_all(folder); }
};

SaveFolderBench& saveFolderBench() {
    // Built on the first call, whichever benchmark makes it, and destroyed at normal exit, which
    // removes the folder.
    static SaveFolderBench built;
    return built;
}

void listSaveFolder(benchmark::State& state) {
    saveFolderBench();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        FolderListing listing;
        fileManager().getFolder(String("/c:/"), listing);
        benchmark::DoNotOptimize(listing.names.data());
    }
    benchratio::recordReference(state, kListingWork, timer);
}

void openSaveScreen(benchmark::State& state) {
    SaveFolderBench& bench = saveFolderBench();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        auto* screen = new WSaveLoad(&bench.windows, false, nullptr, nullptr, nullptr);
        if (screen->list->items().size() != static_cast<std::size_t>(kSaves)) state.SkipWithError("rows missing");
        // Inside the loop, so the time covers closing the screen as well as opening it.
        delete screen;
    }
    benchratio::reportRatio(state, kListingWork, "ratio_to_listing", timer);
}

void readHeaderBytes(benchmark::State& state) {
    SaveFolderBench& bench = saveFolderBench();
    // Allocated once before the timer, so the loop pays only for opening and reading.
    std::string bytes(bench.headerBytes, '\0');
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<File> file = fileManager().openRef(String("/c:/save0.sav"), 1);
        if (!file || file->read(bytes.data(), static_cast<std::int32_t>(bytes.size())) !=
                         static_cast<std::int32_t>(bytes.size()))
            state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    benchratio::recordReference(state, kHeaderWork, timer);
}

void readRowHeader(benchmark::State& state) {
    saveFolderBench();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // A new header and row each time, so that no iteration finds the header already loaded.
        SaveHeader header;
        WSaveGameItem row(String("/c:/save0.sav"), header, EventCallback(), EventCallback());
        row.loadHeader();
        if (!row.header.thumbnail) state.SkipWithError("no header");
    }
    benchratio::reportRatio(state, kHeaderWork, "ratio_to_raw_read", timer);
}

}  // namespace

// Benchmarks run in the order registered, so each reference must stay ahead of the one that
// divides by it.
BENCHMARK(listSaveFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(openSaveScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(readHeaderBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(readRowHeader)->Unit(benchmark::kMicrosecond);
