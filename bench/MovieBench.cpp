// One 640 x 480 frame of a movie decoded, converted and copied into a 32-bit
// and into a 5-6-5 screen, each against memcpy of the frame's bytes in that
// layout.
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "data/generators/movie/StarterClip.h"
#include "platform/movie/Movie.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 60;

// Made on the first call and kept for the whole run, so the bytes a movie was opened on stay in
// place. frameInto gets here through openClip before its timer starts, which keeps the generating
// out of the measurement.
const std::string& clip() {
    static const std::string bytes = starterclip::clipBytes(kWidth, kHeight, kFrames);
    return bytes;
}

std::unique_ptr<platform::Movie> openClip() {
    return platform::openMovie(reinterpret_cast<const std::uint8_t*>(clip().data()), clip().size());
}

// The recording and the reporting side both build their key here, so the two match: 4 bytes per
// pixel gives "frame32", 2 gives "frame16".
std::string referenceName(int bytesPerPixel) { return "frame" + std::to_string(bytesPerPixel * 8); }

// At 4 bytes per pixel this copies 640 * 480 * 4 = 1,228,800 bytes, at 2 bytes half of that.
void memcpyReference(benchmark::State& state, int bytesPerPixel) {
    const std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * bytesPerPixel, 0x3C);
    benchratio::recordReference(referenceName(bytesPerPixel), benchratio::timeMemcpy(state, frame), state.iterations());
}

void frameInto(benchmark::State& state, int surfaceType, int bytesPerPixel) {
    // An 800 x 600 screen with the frame centred, as the player copies it.
    const int pitch = 800 * bytesPerPixel;
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(pitch) * 600);
    auto movie = openClip();
    if (!movie) {
        state.SkipWithError("the clip does not open");
        return;
    }
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // The loop may run for more iterations than the clip's 60 frames. A fresh movie is then
        // opened while the benchmark's clock is stopped.
        if (movie->frameNumber() >= movie->frameCount()) {
            state.PauseTiming();
            movie = openClip();
            state.ResumeTiming();
        }
        movie->decodeFrame();
        // The offsets centre the frame: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60.
        movie->copyToBuffer(screen.data(), pitch, 800, 600, 80, 60, surfaceType);
        movie->nextFrame();
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, referenceName(bytesPerPixel), "ratio_to_memcpy", timer);
}

void BM_MemcpyFrame32(benchmark::State& state) { memcpyReference(state, 4); }
void BM_MemcpyFrame16(benchmark::State& state) { memcpyReference(state, 2); }
void BM_MovieFrameInto32(benchmark::State& state) { frameInto(state, platform::kMovieSurface32, 4); }
void BM_MovieFrameInto565(benchmark::State& state) { frameInto(state, platform::kMovieSurface565, 2); }

}  // namespace

// Benchmarks run in order of registration, so the references stay above the runs that divide by
// them.
BENCHMARK(BM_MemcpyFrame32);
BENCHMARK(BM_MemcpyFrame16);
BENCHMARK(BM_MovieFrameInto32);
BENCHMARK(BM_MovieFrameInto565);
