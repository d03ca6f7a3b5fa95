// Headless replay speed: a recorded run of the starter data's demo mission
// played back in a fresh World, as ticks per second and as the times faster
// than the game's real-time tick of 70 ms.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"

namespace {

constexpr std::int32_t kTicks = 400;
constexpr double kRealTimeTickSeconds = 0.070;

/// A fresh current World for one run; the previous one goes first.
void freshWorld() {
    if (theWorld != nullptr) {
        theWorld->endMission();
        delete theWorld;
    }
    theWorld = new World();
    theWorld->reset();
}

const Recording& demoRecording() {
    static const Recording recorded = [] {
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        freshWorld();
        return runHeadlessMission(String("missions/demo.mis"), kTicks).recording;
    }();
    return recorded;
}

void BM_ReplayDemo(benchmark::State& state) {
    const Recording& recording = demoRecording();
    std::int64_t ticks = 0;
    double seconds = 0;
    for (auto _ : state) {
        freshWorld();
        const auto start = std::chrono::steady_clock::now();
        const HeadlessMissionResult result = runHeadlessReplay(recording, kTicks);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.loaded) state.SkipWithError("the replay did not load");
        ticks += result.tick;
    }
    state.counters["ticks_per_second"] = seconds > 0 ? static_cast<double>(ticks) / seconds : 0;
    state.counters["ratio_to_real_time"] = seconds > 0 ? static_cast<double>(ticks) * kRealTimeTickSeconds / seconds : 0;
}

}  // namespace

BENCHMARK(BM_ReplayDemo)->Unit(benchmark::kMillisecond)->Repetitions(3);
