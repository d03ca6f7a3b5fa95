// Pixel work of the image kinds against memcpy of the same pixels. The
// reference (a plain memcpy of the source image's bytes) runs first; every
// other benchmark reports ratio_to_memcpy: its time per iteration over the
// reference's, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/VectorPaths.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr std::int32_t kSide = 256;
constexpr std::int64_t kPixels = std::int64_t{kSide} * kSide;

using benchratio::PairTimer;

/// The one reference every benchmark here compares with.
constexpr char kReference[] = "memcpy";

void reportRatio(benchmark::State& state, const PairTimer& timer) {
    benchratio::reportRatio(state, kReference, "ratio_to_memcpy", timer);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

/// Generic paths warn; the warnings are not what is measured.
class QuietWarnings {
public:
    QuietWarnings() : previous_(ErrorReporter::warningReporter().setCallback(nullptr)) {}
    ~QuietWarnings() { ErrorReporter::warningReporter().setCallback(previous_); }

private:
    ErrorReporter::Callback previous_;
};

Ref<Image32> sourceImage() {
    Ref<Image32> image = makeRef<Image32>(Point(kSide, kSide));
    std::uint32_t seed = 12345;
    ImageLock lock(*image);
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image->setPixel(Point(x, y), Color::fromWord(seed));
        }
    }
    return image;
}

Ref<Palette> randomPalette() {
    Ref<Palette> palette = makeRef<Palette>();
    std::uint32_t seed = 99;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1664525u + 1013904223u;
        palette->colors().push_back(Color::fromWord(seed | 0xFF000000u));
    }
    return palette;
}

/// Copies the source into the target once per iteration: a conversion when
/// their kinds differ.
void copyEachIteration(benchmark::State& state, Image32& source, Image& target) {
    const PairTimer timer;
    for (auto _ : state) {
        source.copyTo(target, Point(0, 0), nullptr, nullptr);
        benchmark::DoNotOptimize(target.pixels());
        benchmark::ClobberMemory();
    }
    reportRatio(state, timer);
}

/// Nearest colours of every pixel of the source, summed so none is dropped.
std::uint32_t findEveryColor(const Image32& source, Palette& palette) {
    std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < kSide; ++y) {
        const std::uint8_t* row = source.row(y);
        for (std::int32_t x = 0; x < kSide; ++x) {
            const std::uint8_t* p = row + x * 4;
            sum += static_cast<std::uint32_t>(palette.findColor(Color(p[0], p[1], p[2], p[3])));
        }
    }
    return sum;
}

void BM_MemcpyReference(benchmark::State& state) {
    const std::vector<std::uint8_t> source(static_cast<std::size_t>(kPixels) * 4, 7);
    benchratio::recordReference(kReference, benchratio::timeMemcpy(state, source), state.iterations());
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_CopyImage32ToImage32(benchmark::State& state) {
    Ref<Image32> source = sourceImage();
    Image32 target(source->size());
    copyEachIteration(state, *source, target);
}

void BM_ConvertImage32ToImage16_565(benchmark::State& state) {
    const QuietWarnings quiet;
    Ref<Image32> source = sourceImage();
    Image16 target(PixelFormat::rgb565(), source->size());
    copyEachIteration(state, *source, target);
}

void BM_ConvertImage32ToImage24(benchmark::State& state) {
    const QuietWarnings quiet;
    Ref<Image32> source = sourceImage();
    Image24 target(source->size());
    copyEachIteration(state, *source, target);
}

void BM_ConvertImage32ToGrayscale(benchmark::State& state) {
    const QuietWarnings quiet;
    Ref<Image32> source = sourceImage();
    const PairTimer timer;
    for (auto _ : state) {
        Ref<Image8Gray> gray = source->createGrayscale();
        benchmark::DoNotOptimize(gray.get());
    }
    reportRatio(state, timer);
}

void BM_ConvertImage32ToImage8Pal(benchmark::State& state) {
    const QuietWarnings quiet;
    Ref<Image32> source = sourceImage();
    Ref<Palette> palette = randomPalette();
    const PairTimer timer;
    for (auto _ : state) {
        Ref<Image8Pal> paletted = source->createImage8Pal(*palette, false);
        benchmark::DoNotOptimize(paletted.get());
    }
    reportRatio(state, timer);
}

void BM_ExtractAlpha(benchmark::State& state) {
    Ref<Image32> source = sourceImage();
    Image32 work(source->size());
    const PairTimer timer;
    for (auto _ : state) {
        source->copyTo(work, Point(0, 0), nullptr, nullptr);
        Ref<Image8Gray> plane = work.extractAlpha();
        benchmark::DoNotOptimize(plane.get());
    }
    reportRatio(state, timer);
}

/// Nearest-colour look-ups of one image's worth of colours through a table
/// kept filled across iterations (the steady state of a long conversion).
void BM_FindColorWithLookup(benchmark::State& state) {
    Ref<Image32> source = sourceImage();
    Ref<Palette> palette = randomPalette();
    palette->beginLookup();
    const PairTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(findEveryColor(*source, *palette));
    }
    reportRatio(state, timer);
    palette->endLookup();
}

/// Filling the table from empty for one image's worth of colours.
void BM_FindColorFreshLookup(benchmark::State& state) {
    Ref<Image32> source = sourceImage();
    Ref<Palette> palette = randomPalette();
    const PairTimer timer;
    for (auto _ : state) {
        palette->beginLookup();
        const std::uint32_t sum = findEveryColor(*source, *palette);
        palette->endLookup();
        benchmark::DoNotOptimize(sum);
    }
    reportRatio(state, timer);
}

}  // namespace

// Registration order is run order: the memcpy reference runs first.
BENCHMARK(BM_MemcpyReference);
BENCHMARK(BM_CopyImage32ToImage32);
BENCHMARK(BM_ConvertImage32ToGrayscale);
BENCHMARK(BM_ConvertImage32ToImage8Pal);
BENCHMARK(BM_ExtractAlpha);
BENCHMARK(BM_FindColorWithLookup);
BENCHMARK(BM_FindColorFreshLookup);
// The row conversions, on every vector path the machine has.
const bool registeredPerPath = (benchratio::registerPerVectorPath("BM_ConvertImage32ToImage16_565",
                                                                  BM_ConvertImage32ToImage16_565),
                                benchratio::registerPerVectorPath("BM_ConvertImage32ToImage24",
                                                                  BM_ConvertImage32ToImage24),
                                true);
