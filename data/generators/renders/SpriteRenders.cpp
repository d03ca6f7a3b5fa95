// Writes the starter renders the sprite editor imports: under
// renders/sprites/walk/ an eight-direction, four-frame "walk" animation in
// the four colour segments (walk_BASE_0_0000.png ... walk_TCOL_7_0003.png)
// with its import configuration walk.cfg, and under renders/sprites/props/
// two single-frame renders (barrel, crate) with their configurations, which
// "Dir of Single frame sprites" turns into barrel.spr and crate.spr. With
// --check, compares the files already in the folder with what it would write.
//
//   make_sprite_renders <data folder>          writes the files
//   make_sprite_renders --check <data folder>  exit 0 when they are current

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/format/tests/FormatFixtures.h"

namespace {

constexpr int kRenderWidth = 32;
constexpr int kRenderHeight = 48;

struct Rgba8 {
    std::uint8_t r, g, b, a;
};

/// A transparent render that rectangles are painted into.
class RenderCanvas {
public:
    RenderCanvas() : pixels_(static_cast<std::size_t>(kRenderWidth * kRenderHeight), Rgba8{0, 0, 0, 0}) {}
    void fill(int left, int top, int right, int bottom, Rgba8 colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, kRenderHeight); ++y)
            for (int x = std::max(left, 0); x < std::min(right, kRenderWidth); ++x)
                pixels_[static_cast<std::size_t>(y * kRenderWidth + x)] = colour;
    }
    std::string png() const {
        formatfixtures::PngSpec spec;
        spec.width = kRenderWidth;
        spec.height = kRenderHeight;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (const Rgba8& p : pixels_) spec.samples.insert(spec.samples.end(), {p.r, p.g, p.b, p.a});
        return formatfixtures::encodePng(spec);
    }

private:
    std::vector<Rgba8> pixels_;
};

/// One segment of the walker: body and legs (base), face and hands (skin),
/// hair, and a team-colour sash. The legs swing with the frame; the facing
/// shifts the parts sideways with the direction.
std::string walkerSegment(int segment, int direction, int frame) {
    RenderCanvas canvas;
    const int facing = (direction % 4) - 2;
    const int swing = (frame % 2 == 0 ? 2 : -2) * (frame < 2 ? 1 : -1);
    const auto shade = [direction](int base) { return static_cast<std::uint8_t>(base + direction * 8); };
    switch (segment) {
        case 0:
            canvas.fill(11 + facing, 14, 21 + facing, 32, Rgba8{shade(60), 70, 90, 255});
            canvas.fill(12 + swing, 32, 16 + swing, 46, Rgba8{50, 50, shade(70), 255});
            canvas.fill(17 - swing, 32, 21 - swing, 46, Rgba8{50, 50, shade(70), 255});
            break;
        case 1:
            canvas.fill(12 + facing, 4, 20 + facing, 13, Rgba8{220, shade(150), 120, 255});
            canvas.fill(8 + facing + swing, 24, 11 + facing + swing, 28, Rgba8{220, 160, 120, 255});
            break;
        case 2:
            canvas.fill(12 + facing, 1, 20 + facing, 5, Rgba8{shade(90), 50, 20, 255});
            break;
        default:
            canvas.fill(11 + facing, 20, 21 + facing, 24, Rgba8{200, 30, shade(30), 255});
            break;
    }
    return canvas.png();
}

std::string propRender(bool barrel) {
    RenderCanvas canvas;
    if (barrel) {
        canvas.fill(8, 14, 24, 46, Rgba8{120, 70, 30, 255});
        canvas.fill(8, 20, 24, 22, Rgba8{60, 60, 60, 255});
        canvas.fill(8, 38, 24, 40, Rgba8{60, 60, 60, 255});
    } else {
        canvas.fill(4, 22, 28, 46, Rgba8{170, 130, 70, 255});
        canvas.fill(4, 33, 28, 35, Rgba8{110, 80, 40, 255});
    }
    return canvas.png();
}

std::vector<starter::Output> spriteRenderOutputs() {
    std::vector<starter::Output> outputs;
    const char* const segments[] = {"BASE", "SKIN", "HAIR", "TCOL"};
    for (int s = 0; s < 4; ++s) {
        for (int d = 0; d < 8; ++d) {
            for (int f = 0; f < 4; ++f) {
                const std::string name = std::string("renders/sprites/walk/walk_") + segments[s] + "_" +
                                         std::to_string(d) + "_000" + std::to_string(f) + ".png";
                outputs.push_back({name, walkerSegment(s, d, f)});
            }
        }
    }
    outputs.push_back({"renders/sprites/walk/walk.cfg",
                       "// The starter walker: box, foot point and material for Import Sprite Cfg.\r\n"
                       "bounding_box_size = {Integer3(10, 46, 10)}\r\n"
                       "foot_position = {Point(16, 46)}\r\n"
                       "material = carpet\r\n"});
    outputs.push_back({"renders/sprites/props/barrel.cfg",
                       "bounding_box_size = {Integer3(16, 32, 16)}\r\nfoot_position = {Point(16, 46)}\r\n"
                       "material = metal_thin\r\n"});
    outputs.push_back({"renders/sprites/props/barrel_BASE_0_0000.png", propRender(true)});
    outputs.push_back({"renders/sprites/props/crate.cfg",
                       "bounding_box_size = {Integer3(24, 24, 24)}\r\nfoot_position = {Point(16, 46)}\r\n"
                       "material = plant_hard\r\n"});
    outputs.push_back({"renders/sprites/props/crate_BASE_0_0000.png", propRender(false)});
    return outputs;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, spriteRenderOutputs,
                                        "; run make_sprite_renders on the data folder");
}
