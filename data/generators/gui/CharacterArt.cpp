// Writes the character window's backgrounds: gui/back/CharCreate.zar and
// gui/back/CharReview.zar (800 x 472: the identity and statistics column on
// the left, the skills column in the middle with the description screen
// under it), gui/back/Char_filler.zar (800 x 128,
// under a 600-pixel-high window) and gui/back/CharRightFill.zar (200 x 472,
// where the portrait strip stands in a game). Creation has warm wells, review
// cool ones, so the two modes tell apart at a glance. Also the statistics
// column's small + and - buttons (gui/btn/splus_up/_dn, gui/btn/sminus_up/_dn,
// 14 x 11), the record tabs' strips (gui/btn/statustab1-3, 292 x 36, the
// open tab raised), the tag and trait boxes (gui/btn/tag_up, empty, and
// gui/btn/tag_dn, ticked; 11 x 9) and the skill slider's plate
// (gui/btn/sk_slider, 40 x 28, pointing left at its row, clear left of its tip).
//
//   make_character_art <data folder>          writes the files
//   make_character_art --check <data folder>  exit 0 when they are current
#include <cstdint>
#include <string>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace {

/// Palette indices; every pixel is opaque but kClear's.
enum CharacterInk : std::uint8_t {
    kFrameDark = 0,
    kFrameLight,
    kSteel,
    kReviewWell,
    kCreateWell,
    kScreen,
    kScreenEdge,
    kStrip,
    kInkCount,
    /// Not drawn: what lies under the picture shows.
    kClear = 255,
};

Color inkColour(int r, int g, int b) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255);
}

std::vector<Color> characterPalette() {
    return {inkColour(22, 24, 20),  inkColour(120, 126, 110), inkColour(52, 56, 50),  inkColour(20, 60, 100),
            inkColour(100, 60, 20), inkColour(190, 196, 152), inkColour(96, 100, 74), inkColour(36, 38, 34)};
}

struct CharacterPicture {
    int width;
    int height;
    std::vector<std::uint8_t> ink;

    CharacterPicture(int w, int h, int fillInk)
        : width(w), height(h), ink(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(fillInk)) {}
    void fill(int left, int top, int right, int bottom, int value) {
        for (int y = top; y < bottom && y < height; ++y)
            for (int x = left; x < right && x < width; ++x)
                ink[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(value);
    }
    void frame(int left, int top, int right, int bottom, int thickness, int value) {
        fill(left, top, right, top + thickness, value);
        fill(left, bottom - thickness, right, bottom, value);
        fill(left, top, left + thickness, bottom, value);
        fill(right - thickness, top, right, bottom, value);
    }
    /// A dark-framed well of the ink.
    void well(int left, int top, int right, int bottom, int value) {
        frame(left, top, right, bottom, 2, kFrameDark);
        fill(left + 2, top + 2, right - 2, bottom - 2, value);
    }
};

std::string characterZar(const CharacterPicture& picture) {
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors(characterPalette());
    Ref<Image8Pal> indices = makeRef<Image8Pal>(Point(picture.width, picture.height));
    indices->setPalette(palette);
    bool clear = false;
    {
        ImageLock lock(*indices);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t ink = picture.ink[static_cast<std::size_t>(y * picture.width + x)];
                clear = clear || ink == kClear;
                indices->row(y)[x] = ink == kClear ? 0 : ink;
            }
        }
    }
    Ref<ImageZAR> zar = makeRef<ImageZAR>(*indices, false);
    if (clear) {
        Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(picture.width, picture.height));
        {
            ImageLock lock(*alpha);
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    alpha->row(y)[x] = picture.ink[static_cast<std::size_t>(y * picture.width + x)] == kClear ? 0 : 255;
        }
        zar = makeRef<ImageZAR>(*indices, *alpha, false);
    }
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar->write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

/// The window's frame: the left column (0-300) with the statistics, the
/// points or level lines under them, the derived statistics beside both
/// and the traits or records below; the skills column (300-600) with the
/// description screen at (305, 261); the right column (600-800). Each well
/// holds the controls laid over it, so no text runs across a well's edge.
CharacterPicture windowBackground(int wellInk) {
    CharacterPicture back(800, 472, kSteel);
    back.frame(0, 0, 800, 472, 3, kFrameDark);
    back.frame(3, 3, 797, 469, 1, kFrameLight);
    back.well(3, 10, 156, 264, wellInk);
    back.well(3, 268, 156, 312, wellInk);
    back.well(160, 10, 296, 312, wellInk);
    back.well(3, 314, 296, 466, wellInk);
    back.well(304, 10, 596, 252, wellInk);
    back.frame(302, 258, 598, 444, 3, kFrameDark);
    back.fill(305, 261, 595, 441, kScreenEdge);
    back.fill(307, 263, 593, 439, kScreen);
    back.well(606, 10, 792, 428, wellInk);
    return back;
}

CharacterPicture filler() {
    CharacterPicture back(800, 128, kSteel);
    back.frame(0, 0, 800, 128, 3, kFrameDark);
    back.fill(10, 10, 790, 118, kStrip);
    return back;
}

CharacterPicture rightFiller() {
    CharacterPicture back(200, 472, kSteel);
    back.frame(0, 0, 200, 472, 3, kFrameDark);
    back.well(10, 10, 190, 462, kStrip);
    return back;
}

/// A small sign button: raised when up, sunk and darker when pressed.
CharacterPicture signButton(bool plus, bool down) {
    CharacterPicture button(14, 11, down ? kStrip : kSteel);
    button.frame(0, 0, 14, 11, 1, down ? kFrameDark : kFrameLight);
    if (down) button.frame(0, 0, 14, 11, 1, kFrameDark);
    const int sign = down ? kFrameLight : kScreen;
    button.fill(3, 5, 11, 6, sign);
    if (plus) button.fill(7, 2, 8, 9, sign);
    return button;
}

/// The tab strip with the tab of the index raised into the screen colour.
CharacterPicture tabStrip(int open) {
    CharacterPicture strip(292, 36, kFrameDark);
    const int edges[4] = {6, 100, 194, 287};
    for (int i = 0; i < 3; ++i) {
        const bool raised = i == open;
        strip.frame(edges[i], raised ? 0 : 4, edges[i + 1], 36, 2, raised ? kFrameLight : kFrameDark);
        strip.fill(edges[i] + 2, raised ? 2 : 6, edges[i + 1] - 2, 36, raised ? kScreenEdge : kStrip);
    }
    return strip;
}

/// A small box: an empty well, or filled with a light tick when chosen.
CharacterPicture choiceBox(bool ticked) {
    CharacterPicture box(11, 9, ticked ? kScreen : kStrip);
    box.frame(0, 0, 11, 9, 1, kFrameLight);
    if (ticked) box.fill(3, 3, 8, 6, kFrameDark);
    return box;
}

/// The plate the skill + and - buttons sit on, with a pointer at its row.
/// Where the slider's plate begins; its arrow's tip lies six pixels left of it.
constexpr int kSliderPlateLeft = 18;

CharacterPicture skillSlider() {
    // Its left end lies over the values' column: clear there, so the rows'
    // "%" show, with only the arrow's tip reaching toward the row.
    CharacterPicture plate(40, 28, kClear);
    plate.fill(kSliderPlateLeft, 0, 40, 28, kSteel);
    plate.frame(kSliderPlateLeft, 0, 40, 28, 1, kFrameDark);
    plate.frame(kSliderPlateLeft + 1, 1, 39, 27, 1, kFrameLight);
    for (int i = 0; i < 6; ++i) plate.fill(kSliderPlateLeft - 6 + i, 14 - i, kSliderPlateLeft - 5 + i, 15 + i, kScreen);
    return plate;
}

std::vector<starter::Output> characterOutputs() {
    return {{"gui/btn/splus_up.zar", characterZar(signButton(true, false))},
            {"gui/btn/splus_dn.zar", characterZar(signButton(true, true))},
            {"gui/btn/sminus_up.zar", characterZar(signButton(false, false))},
            {"gui/btn/sminus_dn.zar", characterZar(signButton(false, true))},
            {"gui/btn/tag_up.zar", characterZar(choiceBox(false))},
            {"gui/btn/tag_dn.zar", characterZar(choiceBox(true))},
            {"gui/btn/sk_slider.zar", characterZar(skillSlider())},
            {"gui/btn/statustab1.zar", characterZar(tabStrip(0))},
            {"gui/btn/statustab2.zar", characterZar(tabStrip(1))},
            {"gui/btn/statustab3.zar", characterZar(tabStrip(2))},
            {"gui/back/CharCreate.zar", characterZar(windowBackground(kCreateWell))},
            {"gui/back/CharReview.zar", characterZar(windowBackground(kReviewWell))},
            {"gui/back/Char_filler.zar", characterZar(filler())},
            {"gui/back/CharRightFill.zar", characterZar(rightFiller())}};
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, characterOutputs, "; run make_character_art <data folder>");
}
