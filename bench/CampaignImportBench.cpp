// The campaign editor's Import Image of a 3,000 x 2,000 world picture at tile
// size 50: the picture cut into the grid's 60 x 40 tile pictures (each copied,
// lined and run-length encoded) and its terrain picture halved, against
// memcpy of the picture's pixels measured just before it in the same run.
// ratio_to_memcpy is the import's time per iteration over the reference's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "campaign/Campaign.h"
#include "campaign/editor/CampaignMapImage.h"
#include "engine/image/Image32.h"

namespace {

constexpr std::int32_t kImportWidth = 3000;
constexpr std::int32_t kImportHeight = 2000;
constexpr std::int32_t kImportCell = 50;
const char* const kImportMemcpyWork = "campaign import memcpy";

/// Fields of colour that change from cell to cell, so every tile has its own palette to find.
Ref<Image32> importWorldPicture() {
    Ref<Image32> picture = makeRef<Image32>(Point(kImportWidth, kImportHeight));
    ImageLock lock(*picture);
    for (std::int32_t y = 0; y < kImportHeight; ++y) {
        for (std::int32_t x = 0; x < kImportWidth; ++x) {
            const auto shade = static_cast<std::uint8_t>((x / 7 + y / 5) & 0xff);
            picture->setPixel(Point(x, y), Color(shade, static_cast<std::uint8_t>(255 - shade),
                                                 static_cast<std::uint8_t>((x ^ y) & 0x3f), 255));
        }
    }
    return picture;
}

Image32& worldPicture() {
    static Ref<Image32> picture = importWorldPicture();
    return *picture;
}

void BM_CampaignImportMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kImportWidth) * kImportHeight * 4u, 7);
    benchratio::recordReference(kImportMemcpyWork, benchratio::timeMemcpy(state, bytes), state.iterations());
}

void BM_CampaignImportImage(benchmark::State& state) {
    Image32& picture = worldPicture();
    Campaign campaign;
    campaign.cellSize = kImportCell;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        cutCampaignMapImage(campaign, picture);
        setCampaignTerrainImage(campaign, picture);
        benchmark::DoNotOptimize(campaign.grid.data());
    }
    if (campaign.gridWidth != kImportWidth / kImportCell || campaign.gridHeight != kImportHeight / kImportCell) {
        state.SkipWithError("the grid is not the picture's");
        return;
    }
    benchratio::reportRatio(state, kImportMemcpyWork, "ratio_to_memcpy", timer);
}

BENCHMARK(BM_CampaignImportMemcpy);
BENCHMARK(BM_CampaignImportImage)->Unit(benchmark::kMillisecond);

}  // namespace
