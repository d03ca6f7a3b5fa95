// Region operations on 200 rectangles and the paint walk of 100 windows, each
// against a plain loop intersecting the same rectangles pairwise (the work a
// painter without regions would do). Each reports ratio_to_rects: its time
// per iteration over the reference's, in the same run.
//
// Markup appended in small pieces (a chat or game log made only of colour
// tags, on one line that never ends) against the same text appended at
// once: ratio_to_markup_at_once stays near 1 when a piece costs what it adds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Image32.h"
#include "engine/window/Region.h"

namespace {

using benchratio::PairTimer;

/// 200 rectangles on an 800 x 600 screen, many overlapping, many touching.
const std::vector<Rect>& rectangles() {
    static const std::vector<Rect> rects = [] {
        std::vector<Rect> out;
        std::mt19937 random(42);
        for (int i = 0; i < 200; ++i) {
            const std::int32_t x = static_cast<std::int32_t>(random() % 50) * 16;
            const std::int32_t y = static_cast<std::int32_t>(random() % 37) * 16;
            const std::int32_t w = static_cast<std::int32_t>(random() % 6 + 1) * 16;
            const std::int32_t h = static_cast<std::int32_t>(random() % 4 + 1) * 16;
            out.emplace_back(x, y, x + w, y + h);
        }
        return out;
    }();
    return rects;
}

/// The reference: every pair intersected, the overlapping area summed.
void BM_RectIntersectionLoop(benchmark::State& state) {
    const std::vector<Rect>& rects = rectangles();
    const PairTimer timer;
    for (auto _ : state) {
        std::int64_t area = 0;
        for (const Rect& a : rects) {
            for (const Rect& b : rects) {
                const Rect c = a.intersected(b);
                if (!c.isEmpty()) area += c.width() * c.height();
            }
        }
        benchmark::DoNotOptimize(area);
    }
    benchratio::recordReference(state, "rects", timer);
}
BENCHMARK(BM_RectIntersectionLoop);

/// Adds the 200 rectangles, cuts out every fourth and intersects with a window.
void BM_RegionOperations(benchmark::State& state) {
    const std::vector<Rect>& rects = rectangles();
    const PairTimer timer;
    for (auto _ : state) {
        Region region;
        for (const Rect& r : rects) region.addRect(r);
        for (std::size_t i = 0; i < rects.size(); i += 4) region.subtractRect(rects[i]);
        region.intersectRect(Rect(100, 100, 700, 500));
        benchmark::DoNotOptimize(region.count());
    }
    benchratio::reportRatio(state, "rects", "ratio_to_rects", timer);
}
BENCHMARK(BM_RegionOperations);

/// A root with 100 windows (10 panels of 9 children) painted over a full-screen dirty region.
void BM_PaintWalk(benchmark::State& state) {
    Image32 screen(Point(800, 600));
    WWindow root(nullptr, Rect(0, 0, 800, 600));
    for (int p = 0; p < 10; ++p) {
        auto* panel = new WWindow(&root, Rect(p * 60, p * 40, p * 60 + 200, p * 40 + 150));
        for (int c = 0; c < 9; ++c) {
            new WWindow(panel, Rect((c % 3) * 64 + 4, (c / 3) * 48 + 4, (c % 3) * 64 + 60, (c / 3) * 48 + 44));
        }
    }
    Region dirty;
    dirty.addRect(Rect(0, 0, 800, 600));
    const DrawContext context(&screen, dirty, Point(0, 0));
    const PairTimer timer;
    for (auto _ : state) root.paint(context);
    benchratio::reportRatio(state, "rects", "ratio_to_rects", timer);
}
BENCHMARK(BM_PaintWalk);

/// 64 KB of colour tags and nothing else.
const std::string& tagsOnly() {
    static const std::string text = [] {
        std::string out;
        while (out.size() < 64 * 1024) out += "<Cr><Cg><Jc>";
        return out;
    }();
    return text;
}

void BM_MarkupAtOnce(benchmark::State& state) {
    const std::string& text = tagsOnly();
    const PairTimer timer;
    for (auto _ : state) {
        MarkupLayout layout;
        layout.setWidth(400);
        layout.append(text.data(), static_cast<std::int32_t>(text.size()));
        benchmark::DoNotOptimize(layout.height());
    }
    benchratio::recordReference(state, "markup_at_once", timer);
}
BENCHMARK(BM_MarkupAtOnce);

void BM_MarkupInPieces(benchmark::State& state) {
    const std::string& text = tagsOnly();
    const PairTimer timer;
    for (auto _ : state) {
        MarkupLayout layout;
        layout.setWidth(400);
        for (std::size_t at = 0; at < text.size(); at += 16) layout.append(text.data() + at, 16);
        benchmark::DoNotOptimize(layout.height());
    }
    benchratio::reportRatio(state, "markup_at_once", "ratio_to_markup_at_once", timer);
}
BENCHMARK(BM_MarkupInPieces);

}  // namespace
