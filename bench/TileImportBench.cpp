// The tile tool's Import Tile of a 16-frame render set (a configuration and
// sixteen 128 x 160 PNG renders: load, crop to the union, one palette for all
// frames, paletted frames with alpha) against decoding the same PNG files by
// name alone. The tool sits in a window tree on a headless screen, as it does
// in the program. The reference runs first; the import reports
// ratio_to_png_decode: its time per iteration over the reference's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/TileData.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "engine/style/Style.h"
#include "tests/support/TempDrive.h"
#include "tile/WTileMain.h"

namespace {

constexpr int kTileImportFrames = 16;
constexpr std::int32_t kRenderWidth = 128;
constexpr std::int32_t kRenderHeight = 160;
const char* const kTileImportWork = "tile_png_decode";
const char* const kTileImportConfig = "/c:/renders/anim.cfg";

using benchratio::PairTimer;

/// One render of the set: a shaded block that shifts a little from frame to
/// frame, so the crop union and the palette have real work.
std::string tileRenderPng(int frame) {
    spritetest::Picture picture(kRenderWidth, kRenderHeight);
    const std::int32_t left = 20 + frame % 4;
    const std::int32_t top = 30 + frame % 3;
    for (std::int32_t y = top; y < top + 100; ++y) {
        for (std::int32_t x = left; x < left + 80; ++x) {
            const auto shade = static_cast<std::uint8_t>((x * 3 + y * 2 + frame * 5) & 0xff);
            picture.pixels[static_cast<std::size_t>(y * kRenderWidth + x)] =
                spritetest::Rgba{shade, static_cast<std::uint8_t>(255 - shade), static_cast<std::uint8_t>(y), 255};
        }
    }
    return spritetest::pngOf(picture);
}

/// The tile tool on a headless screen, with the render set on a temporary drive C.
class TileImportScene {
public:
    TileImportScene() : manager_(nullptr, style_.get()) {
        resetHeadlessScreenForTests();
        eventManager().resetForTests();
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fileManager().resetForTests();
        fileManager().create();
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        display_ = makeRef<HeadlessDisplay>(false);
        display_->setMode(640, 480, 0);
        manager_.openDisplay(display_.get());

        // The tool lists its tile folder, in the data tree, when it opens.
        drive_.write("data/tiles/readme.txt", "no tiles yet");
        fileManager().setSearchPath(String((drive_.path() / "data").string().c_str()));
        drive_.write("renders/anim.cfg",
                     "bounding_box_size = {Integer3(40, 56, 8)}\nfoot_position = {Point(32, 60)}\n"
                     "type = Wall\nmaterial = Stone\n");
        for (int frame = 0; frame < kTileImportFrames; ++frame) {
            const std::string name = frame == 0 ? "anim.png" : "anim" + std::to_string(100 + frame).substr(1) + ".png";
            drive_.write("renders/" + name, tileRenderPng(frame));
            pngs.push_back(String(("/c:/renders/" + name).c_str()));
        }
        tool = openTileTool(manager_.root(), [] {});
    }
    ~TileImportScene() {
        while (WWindow* child = manager_.root()->firstChild()) delete child;
        manager_.closeDisplay();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
        eventManager().resetForTests();
    }

    std::vector<String> pngs;
    WTileMain* tool = nullptr;

private:
    testsupport::TempDrive drive_{'C'};
    Dictionary::FileOpener previousOpener_;
    Ref<Style> style_ = makeRef<Style>();
    WWindowManager manager_;
    Ref<HeadlessDisplay> display_;
};

void BM_TileRenderPngDecodeReference(benchmark::State& state) {
    const TileImportScene scene;
    const PairTimer timer;
    for (auto _ : state) {
        for (const String& path : scene.pngs) {
            Ref<Image> image = imageFormatManager().loadImage(path);
            if (!image) state.SkipWithError("a render did not decode");
            benchmark::DoNotOptimize(image.get());
        }
    }
    benchratio::recordReference(state, kTileImportWork, timer);
}

void BM_TileImportSixteenFrames(benchmark::State& state) {
    const TileImportScene scene;
    const PairTimer timer;
    for (auto _ : state) {
        if (!scene.tool->importTileFromConfig(String(kTileImportConfig)) ||
            scene.tool->tileData()->frames().size() != kTileImportFrames)
            state.SkipWithError("the render set did not import");
        benchmark::DoNotOptimize(scene.tool->tileData());
    }
    benchratio::reportRatio(state, kTileImportWork, "ratio_to_png_decode", timer);
}

}  // namespace

BENCHMARK(BM_TileRenderPngDecodeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileImportSixteenFrames)->Unit(benchmark::kMillisecond);
