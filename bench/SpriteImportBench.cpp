// Importing the starter "walk" render folder (eight directions, four frames,
// four segments: 128 PNG files) into one sprite animation through the
// animation loader, as the sprite editor's Import Animation does, against
// decoding the same PNG files by name alone. The reference runs first; the
// import reports ratio_to_png_decode: its time per iteration over the
// reference's, measured in the same run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/AnimLoader.h"
#include "engine/status/Status.h"

namespace {

const char* const kWalkFolder = "renders/sprites/walk";
const char* const kWork = "png_decode";

using benchratio::PairTimer;

/// The starter data searched by the file manager, with the image formats.
class StarterRenders {
public:
    StarterRenders() {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        FolderListing listing;
        if (fileManager().getFolder(String(kWalkFolder), listing)) {
            for (const String& name : listing.names) {
                String extension;
                FileManager::splitPath(name, nullptr, nullptr, &extension);
                if (extension.compareNoCase(String("png")) == 0)
                    pngs.push_back(FileManager::makePath(String(kWalkFolder), name, String()));
            }
        }
    }
    ~StarterRenders() {
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    std::vector<String> pngs;
};

void BM_WalkPngDecodeReference(benchmark::State& state) {
    const StarterRenders renders;
    if (renders.pngs.size() != 128) state.SkipWithError("the starter walk renders are missing");
    const PairTimer timer;
    for (auto _ : state) {
        for (const String& path : renders.pngs) {
            Ref<Image> image = imageFormatManager().loadImage(path);
            if (!image) state.SkipWithError("a render did not decode");
            benchmark::DoNotOptimize(image.get());
        }
    }
    benchratio::recordReference(state, kWork, timer);
}

void BM_WalkFolderImport(benchmark::State& state) {
    const StarterRenders renders;
    Status status;
    const PairTimer timer;
    for (auto _ : state) {
        AnimLoader loader;
        if (!loader.load(String("renders/sprites/walk/walk_BASE_0_0000.png"), status, false))
            state.SkipWithError("the walk folder did not import");
        benchmark::DoNotOptimize(loader.animation().get());
    }
    benchratio::reportRatio(state, kWork, "ratio_to_png_decode", timer);
}

}  // namespace

BENCHMARK(BM_WalkPngDecodeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkFolderImport)->Unit(benchmark::kMillisecond);
