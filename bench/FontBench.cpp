// Text drawing with a bitmap font in characters per second, against memcpy
// of the same glyph pixels (each drawn character's width x height of 32-bit
// pixels) in the same run: ratio_to_memcpy is the text loop's time per
// iteration over the copy's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/font/AntiFont.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"

namespace {

using benchratio::PairTimer;

constexpr std::int32_t kGlyphWidth = 7;
constexpr std::int32_t kHeight = 12;
constexpr int kGlyphs = 95;

/// A font of 95 glyphs 7 x 12: anti-aliased ink (several alpha levels) in
/// most pixels, a marker in each glyph's last column.
Ref<AntiFont> benchFont() {
    const Point size(kGlyphs * kGlyphWidth, kHeight);
    Ref<Image8Pal> colours = makeRef<Image8Pal>(size);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors({Color(255, 255, 255, 255), Color(255, 0, 255, 255)});
    colours->setPalette(palette);
    {
        ImageLock a(*colours);
        ImageLock b(*alpha);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) {
                const bool marker = y == 0 && x % kGlyphWidth == kGlyphWidth - 1;
                colours->row(y)[x] = marker ? 1 : 0;
                const std::uint32_t mix = static_cast<std::uint32_t>(x * 7 + y * 13);
                alpha->row(y)[x] = marker ? 255 : (mix % 5 == 0 ? 0 : static_cast<std::uint8_t>(60 + mix % 196));
            }
        }
    }
    return AntiFont::create(String("bench"), String("bench"), 0, *colours, *alpha, 0);
}

/// 80 printable characters per line.
const std::string& line() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; i < 80; ++i) out.push_back(static_cast<char>(33 + (i * 37) % 94));
        return out;
    }();
    return text;
}

constexpr int kLines = 40;

void BM_MemcpyGlyphPixels(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(kLines) * line().size() * kGlyphWidth * kHeight * 4;
    const std::vector<std::uint8_t> source(bytes, 0x5A);
    benchratio::recordReference("glyphs", benchratio::timeMemcpy(state, source));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyGlyphPixels);

void BM_DrawText(benchmark::State& state) {
    Ref<AntiFont> font = benchFont();
    font->setColour(ColorVector(0.9f, 0.8f, 0.2f));
    Image32 screen(Point(800, 600));
    const String text(line().c_str());
    const PairTimer timer;
    for (auto _ : state) {
        for (int l = 0; l < kLines; ++l) {
            benchmark::DoNotOptimize(font->drawText(&screen, Point(4, l * 14), text, nullptr));
        }
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, "glyphs", "ratio_to_memcpy", timer);
    state.counters["chars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines * static_cast<double>(line().size()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawText);

}  // namespace
