// The ImageZAR pixel loops in pixels per second, each against memcpy of the
// destination bytes it covers (a screen of 32-bit or 16-bit pixels), measured
// first in the same run. ratio_to_memcpy is the loop's time over memcpy's for
// the same bytes at memory speed (a buffer larger than the last-level cache);
// ratio_to_memcpy_in_cache is the same over memcpy of one screen's bytes,
// which stay in cache. Mpx/s counts destination pixels drawn. Each draw is
// measured on every vector path the machine has (see VectorPaths.h).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/PixelReference.h"
#include "bench/VectorPaths.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"

namespace {

constexpr std::int32_t kScreenWidth = 800;
constexpr std::int32_t kScreenHeight = 600;
constexpr std::int64_t kScreenPixels = std::int64_t{kScreenWidth} * kScreenHeight;
constexpr std::int32_t kSpriteWidth = 64;
constexpr std::int32_t kSpriteHeight = 96;

/// The memcpy references of one screen's bytes, per pixel size.
const char* referenceOf(bool sixteen) { return sixteen ? "memcpy/16bit" : "memcpy/32bit"; }
const char* inCacheReferenceOf(bool sixteen) { return sixteen ? "memcpy_in_cache/16bit" : "memcpy_in_cache/32bit"; }

/// Destination pixels drawn per microsecond.
void reportRate(benchmark::State& state, double nanosecondsPerIteration) {
    if (nanosecondsPerIteration > 0.0) {
        state.counters["Mpx/s"] = static_cast<double>(kScreenPixels) * 1e3 / nanosecondsPerIteration;
    }
}

std::uint32_t seed = 12345;
std::uint8_t nextByte() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
}

Ref<Palette> randomPalette() {
    Ref<Palette> palette = makeRef<Palette>();
    for (int i = 0; i < 256; ++i) {
        // A few near-black entries give the sprites shadow runs.
        palette->colors().push_back(i < 8 ? Color(static_cast<std::uint8_t>(i), 2, 1, 255)
                                          : Color(nextByte(), nextByte(), nextByte(), 255));
    }
    return palette;
}

/// Every pixel opaque: runs of 63 indices.
Ref<ImageZAR> opaqueScreen() {
    Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(kScreenWidth, kScreenHeight));
    colour->setPalette(randomPalette());
    ImageLock lock(*colour);
    for (std::int32_t y = 0; y < kScreenHeight; ++y)
        for (std::int32_t x = 0; x < kScreenWidth; ++x) colour->row(y)[x] = nextByte();
    return makeRef<ImageZAR>(*colour, false);
}

/// A figure: transparent surroundings, an opaque body, translucent edges and
/// a shadow at the feet, so every run kind occurs in mixed lengths.
Ref<ImageZAR> sprite() {
    const Point size(kSpriteWidth, kSpriteHeight);
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    colour->setPalette(randomPalette());
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < size.y; ++y) {
        const std::int32_t half = y < 80 ? 10 + (y * 7) % 19 : 28;
        for (std::int32_t x = 0; x < size.x; ++x) {
            const std::int32_t d = x < 32 ? 32 - x : x - 31;
            std::uint8_t a = 0;
            std::uint8_t index = static_cast<std::uint8_t>(8 + nextByte() % 248);
            if (y >= 80) {
                a = d < half ? 120 : 0;
                index = static_cast<std::uint8_t>(nextByte() % 8);
            } else if (d < half - 2) {
                a = 255;
            } else if (d < half) {
                a = 140;
            }
            colour->row(y)[x] = index;
            alpha->row(y)[x] = a;
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

Ref<Image> screen(bool sixteen) {
    if (sixteen) return makeRef<Image16>(PixelFormat::rgb565(), Point(kScreenWidth, kScreenHeight));
    return makeRef<Image32>(Point(kScreenWidth, kScreenHeight));
}

std::size_t screenBytes(bool sixteen) { return static_cast<std::size_t>(kScreenPixels) * (sixteen ? 2 : 4); }

void memcpyReference(benchmark::State& state, bool sixteen) {
    reportRate(state, benchratio::recordMemcpyBeyondCache(state, referenceOf(sixteen), screenBytes(sixteen)));
}

void memcpyInCacheReference(benchmark::State& state, bool sixteen) {
    reportRate(state, benchratio::recordMemcpyInCache(state, inCacheReferenceOf(sixteen), screenBytes(sixteen)));
}

enum class Mode { Plain, AlphaTest, Blend, Scanlines, Checker, Shaded };

void setMode(Mode mode) {
    resetZarDrawState();
    switch (mode) {
        case Mode::Plain:
            break;
        case Mode::AlphaTest:
            ZarDrawState::alphaTest = true;
            ZarDrawState::alphaThreshold = 100;
            break;
        case Mode::Blend:
            ZarDrawState::opacity = 160;
            break;
        case Mode::Scanlines:
            ZarDrawState::scanlines = true;
            break;
        case Mode::Checker:
            ZarDrawState::checker = true;
            break;
        case Mode::Shaded: {
            const Color corners[4] = {Color(255, 255, 255, 0), Color(200, 180, 160, 0), Color(90, 120, 150, 0),
                                      Color(40, 60, 80, 0)};
            setZarShade(corners);
            break;
        }
    }
}

/// Draws a full screen per iteration: the opaque screen image once, or the
/// sprite tiled over the whole screen.
void drawScreen(benchmark::State& state, bool sixteen, bool sprites, Mode mode) {
    // Made once: each draw is measured on every path, and making the screen image costs more than a short run.
    static const Ref<ImageZAR> madeSprite = sprite();
    static const Ref<ImageZAR> madeScreen = opaqueScreen();
    const Ref<ImageZAR>& image = sprites ? madeSprite : madeScreen;
    Ref<Image> target = screen(sixteen);
    setMode(mode);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        if (sprites) {
            for (std::int32_t y = 0; y < kScreenHeight; y += kSpriteHeight)
                for (std::int32_t x = 0; x < kScreenWidth; x += kSpriteWidth)
                    image->copyTo(*target, Point(x, y), nullptr, nullptr);
        } else {
            image->copyTo(*target, Point(0, 0), nullptr, nullptr);
        }
        benchmark::DoNotOptimize(target->pixels());
        benchmark::ClobberMemory();
    }
    resetZarDrawState();
    // What the image keeps for blends drawn again alike (see ZarReadyPixels.h).
    if (image->readyPixelBytes() > 0)
        state.counters["ready_KiB"] = static_cast<double>(image->readyPixelBytes()) / 1024.0;
    benchratio::reportRatio(state, referenceOf(sixteen), "ratio_to_memcpy", timer);
    benchratio::reportRatio(state, inCacheReferenceOf(sixteen), "ratio_to_memcpy_in_cache", timer);
    reportRate(state, timer.nanosecondsPerIteration(state));
}

void registerAll() {
    benchmark::RegisterBenchmark("MemcpyReference/32bit", [](benchmark::State& s) { memcpyReference(s, false); });
    benchmark::RegisterBenchmark("MemcpyReference/16bit", [](benchmark::State& s) { memcpyReference(s, true); });
    benchmark::RegisterBenchmark("MemcpyInCache/32bit", [](benchmark::State& s) { memcpyInCacheReference(s, false); });
    benchmark::RegisterBenchmark("MemcpyInCache/16bit", [](benchmark::State& s) { memcpyInCacheReference(s, true); });
    const struct {
        Mode mode;
        const char* name;
    } modes[] = {{Mode::Plain, "plain"},         {Mode::AlphaTest, "alpha_test"}, {Mode::Blend, "blend"},
                 {Mode::Scanlines, "scanlines"}, {Mode::Checker, "checker"},      {Mode::Shaded, "shaded"}};
    for (const bool sprites : {false, true}) {
        for (const bool sixteen : {false, true}) {
            for (const auto& m : modes) {
                const std::string name = std::string(sprites ? "Sprites" : "OpaqueScreen") + "/" +
                                         (sixteen ? "565" : "32bit") + "/" + m.name;
                const Mode mode = m.mode;
                benchratio::registerPerVectorPath(
                    name, [=](benchmark::State& s) { drawScreen(s, sixteen, sprites, mode); });
            }
        }
    }
}

const bool registered = (registerAll(), true);

}  // namespace
