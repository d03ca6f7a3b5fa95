// Feeds bytes to the reader of the grapher's "test.txt" and adds what it
// reads to a region as the Space key does. Aborts when it answers more
// rectangles than the bytes can spell or the limit allows, or when the
// region holds an empty or overlapping rectangle.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/WGrapher.h"
#include "engine/window/Region.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

/// "Rect(0,0,0,0)": the shortest value.
constexpr std::size_t kShortestValue = 13;
/// A small limit in front of the real one, so that the cut is reached too.
constexpr std::size_t kFuzzLimit = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<Rect> all = readGrapherTestRects(text, WGrapher::kMaxTestRects);
    check(all.size() <= size / kShortestValue);
    const std::vector<Rect> some = readGrapherTestRects(text, kFuzzLimit);
    check(some.size() == std::min(all.size(), kFuzzLimit));
    for (std::size_t i = 0; i < some.size(); ++i) check(some[i] == all[i]);

    Region region;
    for (const Rect& r : some) {
        const Rect moved(r.left / 2 - 1000, r.top / 2 - 1000, r.right / 2 - 1000, r.bottom / 2 - 1000);
        if (!moved.isEmpty()) region.addRect(moved);
    }
    for (std::size_t i = 0; i < region.rects().size(); ++i) {
        check(!region.rects()[i].isEmpty());
        for (std::size_t j = i + 1; j < region.rects().size(); ++j)
            check(!Region::overlaps(region.rects()[i], region.rects()[j]));
    }
    return 0;
}
