// One draw of the world map view where the world map screen holds it (603 x
// 557, about 9 x 8 cell pictures of 75 pixels in sight), over a campaign whose
// cells are explored, seen and unknown in turn (dimmed pictures and black
// fog fills), with 20 locations and their labels and the starter data's
// markers, rings and frame corners; against memcpy of the view's pixels,
// measured just before it in the same run. ratio_to_memcpy is the draw's time
// over the copy's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/AntiFont.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"

namespace {

constexpr std::int32_t kCellSide = 75;
const Rect kViewRect(27, 23, 630, 580);
const char* const kViewMemcpyWork = "world map view memcpy";

/// A landscape-like cell picture: bands of one palette's colours.
Ref<ImageZAR> cellPicture(std::int32_t column, std::int32_t row) {
    Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(kCellSide, kCellSide));
    Ref<Palette> palette = makeRef<Palette>();
    for (int i = 0; i < 256; ++i)
        palette->colors().push_back(Color(static_cast<std::uint8_t>(40 + i / 4), static_cast<std::uint8_t>(90 + i / 3),
                                          static_cast<std::uint8_t>(60 + i / 5), 255));
    colour->setPalette(palette);
    ImageLock lock(*colour);
    for (std::int32_t y = 0; y < kCellSide; ++y) {
        for (std::int32_t x = 0; x < kCellSide; ++x)
            colour->row(y)[x] = static_cast<std::uint8_t>((x / 5 + y / 4) * 9 + column * 31 + row * 17);
    }
    return makeRef<ImageZAR>(*colour, false);
}

/// A font of the 95 printable characters, 6 x 10, with anti-aliased ink.
Ref<AntiFont> labelFont() {
    constexpr std::int32_t kGlyphWidth = 6;
    constexpr std::int32_t kGlyphHeight = 10;
    const Point size(95 * kGlyphWidth, kGlyphHeight);
    Ref<Image8Pal> colours = makeRef<Image8Pal>(size);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors({Color(255, 255, 255, 255), Color(255, 0, 255, 255)});
    colours->setPalette(palette);
    {
        ImageLock a(*colours);
        ImageLock b(*alpha);
        for (std::int32_t y = 0; y < kGlyphHeight; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) {
                // The marker pixel in each glyph's last column splits the strip.
                const bool marker = y == 0 && x % kGlyphWidth == kGlyphWidth - 1;
                colours->row(y)[x] = marker ? 1 : 0;
                const auto mix = static_cast<std::uint32_t>(x * 7 + y * 13);
                alpha->row(y)[x] = marker ? 255 : (mix % 4 == 0 ? 0 : static_cast<std::uint8_t>(80 + mix % 176));
            }
        }
    }
    return AntiFont::create(String("world map labels"), String("world map labels"), 0, *colours, *alpha, 0);
}

struct WorldMapScene {
    WorldMapScene() : manager(nullptr, &style) {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        imageFormatManager().resetForTests();
        imageFormatManager().create();

        campaign.gridWidth = 24;
        campaign.gridHeight = 20;
        campaign.cellSize = kCellSide;
        campaign.resizeGrid();
        for (std::int32_t c = 0; c < campaign.gridWidth; ++c) {
            for (std::int32_t r = 0; r < campaign.gridHeight; ++r) {
                CampaignTile& tile = campaign.grid[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                tile.image = cellPicture(c, r);
            }
        }
        // The view centres on the party: its origin (600, 450) lies on a cell corner, so 9 x 8 cells show.
        campaign.partyX = 901.0f;
        campaign.partyY = 728.0f;
        const std::int32_t radii[4] = {10, 18, 26, 36};
        for (int i = 0; i < 20; ++i) {
            CoreMission mission;
            mission.name = "place";
            mission.displayName = "Pump station";
            mission.locX = 640 + (i % 5) * 110;
            mission.locY = 500 + (i / 5) * 120;
            mission.radius = radii[i % 4];
            mission.state = i % 3 == 0 ? CoreMission::UnCovered : CoreMission::Visited;
            mission.color = ColorVector(0.9f, 0.5f + 0.02f * static_cast<float>(i), 0.2f);
            campaign.coreMissions.push_back(mission);
        }
        theCampaign = &campaign;

        owner = new WWindow(&manager, Rect(0, 0, 800, 600));
        view = new WWorldWindow(owner, kViewRect, false);
        // Set after the view, which uncovers the cells around the party and the visited places.
        for (std::int32_t c = 0; c < campaign.gridWidth; ++c)
            for (std::int32_t r = 0; r < campaign.gridHeight; ++r) campaign.setFog(c, r, (c + 2 * r) % 3);
        font = labelFont();
        view->setFont(font.get());
        target = makeRef<Image32>(Point(kViewRect.width(), kViewRect.height()));
    }

    Style style;
    WWindowManager manager;
    Campaign campaign;
    Ref<AntiFont> font;
    WWindow* owner = nullptr;
    WWorldWindow* view = nullptr;
    Ref<Image32> target;
};

WorldMapScene& worldMapScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static WorldMapScene* scene = new WorldMapScene();
    return *scene;
}

void BM_WorldMapViewMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kViewRect.width()) * kViewRect.height() * 4u, 7);
    benchratio::recordReference(kViewMemcpyWork, benchratio::timeMemcpy(state, bytes), state.iterations());
}

void BM_WorldMapViewDraw(benchmark::State& state) {
    WorldMapScene& scene = worldMapScene();
    for (std::int32_t i = 0; i < WWorldWindow::kImageCount; ++i) {
        if (scene.view->image(i) == nullptr) {
            state.SkipWithError("a picture of the starter data is missing");
            return;
        }
    }
    const Rect bounds(0, 0, kViewRect.width(), kViewRect.height());
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        DrawContext context(scene.target.get(), bounds);
        scene.view->draw(context);
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, kViewMemcpyWork, "ratio_to_memcpy", timer);
}

BENCHMARK(BM_WorldMapViewMemcpy);
BENCHMARK(BM_WorldMapViewDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
