// Writes the pictures of the description panel and the pick lists: the pick
// list background gui/back/Perks.zar (a dark frame, the list well on the
// left and the light screen the description panel sits on at the right)
// and one emblem under gui/kav/ for each stat, each skill and each perk of
// the perk table. Emblems differ by kind (a ring for stats, a
// square for skills, a diamond for perks) and by a pattern and colours drawn
// from the key, so neighbouring rows look different.
//
//   make_kav_art <data folder>          writes the files
//   make_kav_art --check <data folder>  exit 0 when they are current
#include <cstdint>
#include <cstdlib>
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
#include "game/core/attribs/Attributes.h"

namespace {

/// Palette indices; 0 is the clear pixel.
enum KavInk : std::uint8_t {
    kClear = 0,
    kFrameDark,
    kFrameLight,
    kSteel,
    kWell,
    kScreen,
    kScreenEdge,
    kEmblemEdge,
    kAccentFirst,  // kAccentCount accents follow, each with a light partner after them
};
constexpr int kAccentCount = 6;
constexpr int kKavInkCount = kAccentFirst + 2 * kAccentCount;

Color kavColour(int r, int g, int b) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255);
}

std::vector<Color> kavPalette() {
    std::vector<Color> colours = {kavColour(0, 0, 0),     kavColour(22, 24, 20), kavColour(120, 126, 110),
                                  kavColour(52, 56, 50),  kavColour(14, 18, 12), kavColour(190, 196, 152),
                                  kavColour(96, 100, 74), kavColour(30, 30, 20)};
    const int accents[kAccentCount][3] = {{150, 40, 30},  {40, 90, 150},  {40, 120, 50},
                                          {160, 110, 20}, {110, 50, 130}, {30, 120, 120}};
    for (const auto& a : accents) {
        colours.push_back(kavColour(a[0], a[1], a[2]));
        colours.push_back(kavColour((a[0] + 255) / 2, (a[1] + 255) / 2, (a[2] + 255) / 2));
    }
    return colours;
}

using KavPicture = starter::InkCanvas;

std::string kavZar(const KavPicture& picture) { return starter::zarBytes(picture, kavPalette()); }

/// The pick list: list well at (36, 47)-(276, 181), buttons along y 190, the
/// description panel's 288 x 180 screen from (310, 20).
KavPicture pickListBackground() {
    KavPicture back(620, 220);
    back.fill(0, 0, 620, 220, kSteel);
    back.frame(0, 0, 620, 220, 3, kFrameDark);
    back.frame(3, 3, 617, 217, 1, kFrameLight);
    back.fill(30, 12, 290, 40, kFrameDark);
    back.frame(32, 43, 280, 185, 2, kFrameDark);
    back.fill(34, 45, 278, 183, kWell);
    back.frame(304, 14, 604, 206, 3, kFrameDark);
    back.fill(307, 17, 601, 203, kScreenEdge);
    back.fill(309, 19, 599, 201, kScreen);
    return back;
}

std::uint32_t keyHash(const std::string& key) {
    std::uint32_t hash = 2166136261u;
    for (const char c : key) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

enum class EmblemShape { Ring, Square, Diamond };

/// A 100 x 100 emblem: the shape in an accent colour with an edge, and inside
/// it stripes, dots or a cross chosen by the key.
KavPicture emblem(const std::string& key, EmblemShape shape) {
    constexpr int kSize = 100;
    KavPicture picture(kSize, kSize);
    const std::uint32_t hash = keyHash(key);
    const int accent = kAccentFirst + 2 * static_cast<int>(hash % kAccentCount);
    const int light = accent + 1;
    const int pattern = static_cast<int>((hash / kAccentCount) % 3);
    const int step = 8 + static_cast<int>((hash >> 8) % 6);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Twice the offset of the pixel's centre from the middle, in integers.
            const int dx = std::abs(2 * x + 1 - kSize);
            const int dy = std::abs(2 * y + 1 - kSize);
            int reach = 0;  // how far out the pixel lies, 0..kSize
            switch (shape) {
                case EmblemShape::Ring: {
                    int r = 0;
                    while ((r + 1) * (r + 1) <= dx * dx + dy * dy) ++r;
                    reach = r;
                    break;
                }
                case EmblemShape::Square:
                    reach = dx > dy ? dx : dy;
                    break;
                case EmblemShape::Diamond:
                    reach = (dx + dy) * 7 / 10;
                    break;
            }
            if (reach >= kSize - 2) continue;
            if (reach >= kSize - 10) {
                picture.set(x, y, kEmblemEdge);
                continue;
            }
            bool marked = false;
            switch (pattern) {
                case 0:
                    marked = (x + y) / step % 2 == 0;
                    break;
                case 1:
                    marked = (x % step) * 2 < step && (y % step) * 2 < step;
                    break;
                default:
                    marked = dx < step || dy < step;
                    break;
            }
            picture.set(x, y, marked ? light : accent);
        }
    }
    return picture;
}

std::vector<starter::Output> kavOutputs() {
    std::vector<starter::Output> outputs{{"gui/back/Perks.zar", kavZar(pickListBackground())}};
    const auto add = [&outputs](const char* key, EmblemShape shape) {
        outputs.push_back({std::string("gui/kav/") + key + ".zar", kavZar(emblem(key, shape))});
    };
    for (const char* stat : Stats::names) add(stat, EmblemShape::Ring);
    for (const char* skill : Skills::names) add(skill, EmblemShape::Square);
    // Every perk a character can be offered: the table's rows with a key.
    for (const PerkRecord& perk : Perks::perkTable)
        if (perk.key[0] != '\0') add(perk.key, EmblemShape::Diamond);
    return outputs;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, kavOutputs, "; run make_kav_art <data folder>");
}
