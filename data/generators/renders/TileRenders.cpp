// Writes the starter renders the tile tool imports, under renders/tiles/: a
// wall in two frames (wall.png, wall01.png, its light flickering) with wall.cfg,
// and a floor slab (floor.png) with floor.cfg. With --check, compares the
// files already in the folder with what it would write.
//
//   make_tile_renders <data folder>          writes the files
//   make_tile_renders --check <data folder>  exit 0 when they are current

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/format/tests/FormatFixtures.h"

namespace {

constexpr int kTileRenderSide = 64;

struct TileRgba {
    std::uint8_t r, g, b, a;
};

/// A transparent render that rectangles are painted into.
class TileCanvas {
public:
    TileCanvas() : pixels_(static_cast<std::size_t>(kTileRenderSide * kTileRenderSide), TileRgba{0, 0, 0, 0}) {}
    void fill(int left, int top, int right, int bottom, TileRgba colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, kTileRenderSide); ++y)
            for (int x = std::max(left, 0); x < std::min(right, kTileRenderSide); ++x)
                pixels_[static_cast<std::size_t>(y * kTileRenderSide + x)] = colour;
    }
    std::string png() const {
        formatfixtures::PngSpec spec;
        spec.width = kTileRenderSide;
        spec.height = kTileRenderSide;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (const TileRgba& p : pixels_) spec.samples.insert(spec.samples.end(), {p.r, p.g, p.b, p.a});
        return formatfixtures::encodePng(spec);
    }

private:
    std::vector<TileRgba> pixels_;
};

/// A brick wall with a lamp; the second frame's lamp is brighter and the wall
/// one pixel wider, so the frames crop differently.
std::string wallRender(int frame) {
    TileCanvas canvas;
    canvas.fill(12, 4, 52 + frame, 60, TileRgba{150, 80, 60, 255});
    for (int row = 8; row < 60; row += 8) canvas.fill(12, row, 52 + frame, row + 1, TileRgba{200, 190, 170, 255});
    const std::uint8_t lamp = frame == 0 ? 180 : 250;
    canvas.fill(28, 16, 36, 24, TileRgba{lamp, lamp, 60, 255});
    return canvas.png();
}

std::string floorRender() {
    TileCanvas canvas;
    canvas.fill(4, 40, 60, 56, TileRgba{120, 120, 110, 255});
    canvas.fill(4, 47, 60, 48, TileRgba{90, 90, 80, 255});
    return canvas.png();
}

std::vector<starter::Output> tileRenderOutputs() {
    return {
        {"renders/tiles/wall.cfg",
         "// The starter wall: box, foot point, type and material for Import Tile.\r\n"
         "bounding_box_size = {Integer3(40, 56, 8)}\r\nfoot_position = {Point(32, 60)}\r\n"
         "type = Wall\r\nmaterial = Stone\r\ncover = 1\r\n"},
        {"renders/tiles/wall.png", wallRender(0)},
        {"renders/tiles/wall01.png", wallRender(1)},
        {"renders/tiles/floor.cfg",
         "bounding_box_size = {Integer3(56, 1, 16)}\r\nfoot_position = {Point(4, 56)}\r\n"
         "type = Floor\r\nmaterial = Gravel\r\ncover = 0\r\n"},
        {"renders/tiles/floor.png", floorRender()},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, tileRenderOutputs, "; run make_tile_renders on the data folder");
}
