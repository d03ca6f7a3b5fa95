// Writes the level editor's minimap pictures: the six objective markers
// under gui/misc/pmap/ (small, medium and large, each plain and selected),
// white so that the editor tints them by marker type; a 480 by 300 map
// picture for the demo mission, missions/demo_minimap.zar; and the demo
// speech file editor/triggers/demo.spe. With --check, compares the files
// already in the folder with what it would write.
//
//   make_minimap_art <data folder>          writes the files
//   make_minimap_art --check <data folder>  exit 0 when they are current
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"
#include "data/generators/gui/InkCanvas.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/world/SpeechNode.h"

namespace {

/// Palette indices; 0 is the clear pixel.
enum MapInk : std::uint8_t {
    kNoInk = 0,
    kMarkWhite,
    kMarkEdge,
    kGrass,
    kGrassDark,
    kSoil,
    kRoad,
    kWater,
    kRoof,
    kWall,
    kMapInkCount
};

Color inkColour(int r, int g, int b) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255);
}

const Color kMapPalette[kMapInkCount] = {inkColour(0, 0, 0),       inkColour(255, 255, 255), inkColour(40, 40, 40),
                                         inkColour(86, 112, 58),   inkColour(62, 84, 44),    inkColour(128, 104, 70),
                                         inkColour(170, 160, 140), inkColour(52, 88, 130),   inkColour(120, 60, 44),
                                         inkColour(90, 86, 80)};

using Picture = starter::InkCanvas;

std::string pictureZar(const Picture& picture) {
    return starter::zarBytes(picture, std::vector<Color>(std::begin(kMapPalette), std::end(kMapPalette)));
}

/// A ring of the half size; the selected one is filled with a dot and drawn thicker.
Picture marker(int half, bool selected) {
    Picture picture(2 * half, 2 * half);
    const int outer = half * half;
    const int ringWidth = selected ? 4 : 2;
    const int inner = (half - ringWidth) * (half - ringWidth);
    const int edgeInner = (half - ringWidth - 1) * (half - ringWidth - 1);
    const int dot = (half / 4) * (half / 4);
    for (int y = 0; y < 2 * half; ++y) {
        for (int x = 0; x < 2 * half; ++x) {
            // Twice the offset of the pixel's centre, to stay in integers.
            const int dx = 2 * x + 1 - 2 * half;
            const int dy = 2 * y + 1 - 2 * half;
            const int d = (dx * dx + dy * dy) / 4;
            if (d >= outer) continue;
            if (d >= inner)
                picture.set(x, y, kMarkWhite);
            else if (d >= edgeInner)
                picture.set(x, y, kMarkEdge);
            else if (selected && d < dot)
                picture.set(x, y, kMarkWhite);
        }
    }
    return picture;
}

/// Fields, a river, a road and a few buildings.
Picture demoMap() {
    Picture map(480, 300);
    map.fill(0, 0, 480, 300, kGrass);
    for (int row = 0; row < 300; row += 60)
        for (int column = (row / 60) % 2 * 80; column < 480; column += 160)
            map.fill(column + 6, row + 6, column + 74, row + 54, kGrassDark);
    map.fill(300, 190, 420, 270, kSoil);
    for (int x = 0; x < 480; ++x) {
        const int centre = 80 + (x * x) / 2400 - x / 6;
        for (int y = centre - 7; y < centre + 7; ++y) map.set(x, y, kWater);
    }
    map.fill(0, 150, 480, 162, kRoad);
    map.fill(220, 0, 232, 300, kRoad);
    const int buildings[][4] = {{250, 170, 290, 200}, {300, 110, 350, 140}, {120, 175, 170, 215}, {360, 30, 400, 60}};
    for (const auto& b : buildings) {
        map.fill(b[0], b[1], b[2], b[3], kWall);
        map.fill(b[0] + 3, b[1] + 3, b[2] - 3, b[3] - 3, kRoof);
    }
    return map;
}

SpeechNode speechNode(const char* name, std::uint8_t kind, const char* line, const char* event) {
    SpeechNode node;
    node.kind = kind;
    node.name = String(name);
    for (String& each : node.lines) each = String("None");
    node.lines[0] = String(line);
    node.lineEvents[0] = String(event);
    node.defaultEvent = String("");
    return node;
}

/// The speech list the demo mission's texts can fill.
std::string demoSpeech() {
    const std::vector<SpeechNode> nodes{speechNode("Greeting", SpeechNode::Windowed, "demo_greeting", "greeted"),
                                        speechNode("Guard", SpeechNode::Floating, "demo_greeting", "")};
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        StreamHeader(String("<speechList>"), 1).write(out);
        out.writeUInt(static_cast<std::uint32_t>(nodes.size()));
        for (const SpeechNode& node : nodes) node.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

std::vector<starter::Output> minimapOutputs() {
    return {
        {"gui/misc/pmap/small.zar", pictureZar(marker(10, false))},
        {"gui/misc/pmap/smalls.zar", pictureZar(marker(10, true))},
        {"gui/misc/pmap/medium.zar", pictureZar(marker(20, false))},
        {"gui/misc/pmap/mediums.zar", pictureZar(marker(20, true))},
        {"gui/misc/pmap/large.zar", pictureZar(marker(30, false))},
        {"gui/misc/pmap/larges.zar", pictureZar(marker(30, true))},
        {"missions/demo_minimap.zar", pictureZar(demoMap())},
        {"editor/triggers/demo.spe", demoSpeech()},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, minimapOutputs, "; run make_minimap_art <data folder>");
}
