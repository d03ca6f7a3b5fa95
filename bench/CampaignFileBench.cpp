// Reading and writing a campaign file of a 40 x 30 grid whose tiles each hold
// a 75 x 75 picture, against reading and writing the same bytes raw (one
// block through the same streams), measured first in the same run.
// ratio_to_raw is the campaign's time over the raw time for the same bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "campaign/Campaign.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

// Builds one campaign in memory, writes it once to get its bytes, then times four loops over that
// shared data. The campaign and its bytes are made on first use and then kept, so the raw loops
// and the campaign loops work on the same data. Each raw loop records its time under "read" or
// "write", and the campaign loop of the same name looks that time up, so the raw one has to run
// first.
constexpr std::int32_t kGridWidth = 40;
constexpr std::int32_t kGridHeight = 30;
// The grid comes to 40 * 30 * 75 * 75 = 6,750,000 pixels before the pictures are turned into
// ImageZAR.
constexpr std::int32_t kTileSide = 75;

// The seed is passed by reference and carries on from tile to tile, so the noise differs between
// pictures yet is the same in every run.
Ref<ImageZAR> tilePicture(std::uint32_t& seed) {
    Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(kTileSide, kTileSide));
    Ref<Palette> palette = makeRef<Palette>();
    // All 256 entries are filled because the noise below can produce any index.
    for (int i = 0; i < 256; ++i) palette->colors().push_back(Color(static_cast<std::uint8_t>(i), 90, 40, 255));
    colour->setPalette(palette);
    ImageLock lock(*colour);
    for (std::int32_t y = 0; y < kTileSide; ++y) {
        for (std::int32_t x = 0; x < kTileSide; ++x) {
            // Landscape-like: runs of one colour broken now and then.
            seed = seed * 1664525u + 1013904223u;
            // Blocks 6 wide and 5 high share an index: x = 13, y = 10 gives (2 + 2) * 7 = 28. When
            // the seed's top four bits are zero, about one pixel in 16, a value of 0 to 255 is
            // added, and the cast wraps the sum to a byte.
            colour->row(y)[x] = static_cast<std::uint8_t>((x / 6 + y / 5) * 7 + ((seed >> 28) == 0 ? seed >> 20 : 0));
        }
    }
    return makeRef<ImageZAR>(*colour, false);
}

/// The campaign and its file's bytes, built once.
struct BenchCampaign {
    Campaign campaign;
    std::vector<std::uint8_t> bytes;

    BenchCampaign() {
        campaign.randomForces.resize(6);
        campaign.specialMissions.resize(3);
        campaign.landscapes = {"missions/forest.mis", "missions/desert.mis"};
        campaign.gridWidth = kGridWidth;
        campaign.gridHeight = kGridHeight;
        // Comes after both sizes are set and before the loop, which fills only the tiles the grid
        // already has.
        campaign.resizeGrid();
        std::uint32_t seed = 7;
        for (auto& column : campaign.grid) {
            for (CampaignTile& tile : column) {
                tile.image = tilePicture(seed);
                // Six weights, as many as the random forces above.
                tile.forceWeights = {1, 2, 3, 4, 5, 6};
                tile.fog = static_cast<std::int32_t>(seed % 3);
            }
        }
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        campaign.write(out, nullptr, false);
        // Takes the length from the text, since binary data can hold zero bytes that would end a C
        // string early.
        bytes.assign(file->text().c_str(), file->text().c_str() + file->text().length());
    }
};

BenchCampaign& benchCampaign() {
    static BenchCampaign built;
    return built;
}

// The campaign is built before the timer starts, so its cost stays out of the measurement.
void rawRead(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = benchCampaign().bytes;
    std::vector<std::uint8_t> target(bytes.size());
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // A new file and stream each pass start again at the first byte. The campaign loop sets up
        // the same way, so this cost is in both times.
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        in.read(target.data(), static_cast<std::uint32_t>(target.size()));
        benchmark::DoNotOptimize(target.data());
    }
    benchratio::recordReference(state, "read", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void rawWrite(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = benchCampaign().bytes;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // Each pass writes to a new, empty file, so growing the text is part of both write times.
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        out.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        benchmark::DoNotOptimize(file->text().c_str());
    }
    benchratio::recordReference(state, "write", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void readCampaign(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = benchCampaign().bytes;
    // One campaign serves all passes, so from the second pass on, reading goes into an already
    // filled object.
    Campaign campaign;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        if (!campaign.read(in, nullptr, false, false, false)) state.SkipWithError("the campaign did not read");
    }
    benchratio::reportRatio(state, "read", "ratio_to_raw", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void writeCampaign(benchmark::State& state) {
    BenchCampaign& built = benchCampaign();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        // Uses the same arguments as the write that made the stored bytes, whose size serves as
        // the byte count below.
        if (!built.campaign.write(out, nullptr, false)) state.SkipWithError("the campaign did not write");
        benchmark::DoNotOptimize(file->text().c_str());
    }
    benchratio::reportRatio(state, "write", "ratio_to_raw", timer);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(built.bytes.size()));
}

}  // namespace

// Both raw loops are registered ahead of the campaign loops. Without its raw run, a campaign loop
// still reports its time but no ratio_to_raw.
BENCHMARK(rawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(rawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(readCampaign)->Unit(benchmark::kMillisecond);
BENCHMARK(writeCampaign)->Unit(benchmark::kMillisecond);
