// Rebuilding a wide property toolbar of 300 rows under 20 headings (labels,
// number, text and check-box editors in their groups) against creating and
// laying out 300 bare windows in the same strip. ratio_to_bare_windows is the
// rebuild's time per iteration over the reference's, in the same run.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatio.h"
#include "common/ToolBarParam.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/gui/widgets/WToolScroll.h"

namespace {

using benchratio::PairTimer;

constexpr int kHeadings = 20;
constexpr int kRowsPerHeading = 15;
const char* const kBareWindowsWork = "bare windows";

std::vector<ToolBarParam> benchRows() {
    const std::int32_t kinds[] = {ToolBarParam::IntBox, ToolBarParam::FloatBox, ToolBarParam::EditBox,
                                  ToolBarParam::CheckBox};
    std::vector<ToolBarParam> rows;
    for (int h = 0; h < kHeadings; ++h) {
        ToolBarParam heading;
        heading.setHeader(ToolBarParam::Section, String("Heading"), String());
        rows.push_back(heading);
        for (int r = 0; r < kRowsPerHeading; ++r) {
            ToolBarParam row;
            row.setHeader(kinds[r % 4], String("Field"), String());
            row.text = "some text";
            rows.push_back(row);
        }
    }
    return rows;
}

/// The reference: the strip emptied, 300 windows of a row's height made in it and laid out.
void BM_BareWindowsInStrip(benchmark::State& state) {
    WToolScroll strip(nullptr, Rect(0, 0, 400, 600));
    const PairTimer timer;
    for (auto _ : state) {
        while (WWindow* child = strip.firstChild()) delete child;
        for (int i = 0; i < kHeadings * kRowsPerHeading; ++i) new WWindow(&strip, Rect(0, 0, 380, 16));
        strip.layout();
        benchmark::DoNotOptimize(strip.contentHeight());
    }
    benchratio::recordReference(state, kBareWindowsWork, timer);
}
BENCHMARK(BM_BareWindowsInStrip);

void BM_ToolBarRebuild(benchmark::State& state) {
    const std::vector<ToolBarParam> rows = benchRows();
    WToolBar toolbar(nullptr, Rect(0, 0, 400, 600), EventCallback(), false);
    const PairTimer timer;
    for (auto _ : state) {
        toolbar.setParameters(rows, false);
        benchmark::DoNotOptimize(toolbar.contentHeight());
    }
    benchratio::reportRatio(state, kBareWindowsWork, "ratio_to_bare_windows", timer);
}
BENCHMARK(BM_ToolBarRebuild);

}  // namespace
