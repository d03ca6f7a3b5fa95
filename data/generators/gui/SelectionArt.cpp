// Writes the art of a new campaign's character selection and of the
// character window's identity strip: the selection's back gui/back/sel_char
// (800 x 600: the picture well, the console column, the story column and the
// button strip), the tile gui/back/game_bar_fill.png that covers the strip
// while a character is changed, the identity buttons gui/btn/cname, cage,
// csex and crace (up and down), the arrows gui/btn/arrowL and arrowR (up and
// down), the race portrait lists under tables/ with a portrait gui/char/<name>
// and a big picture gui/char/big/<name> for each name, and the big pictures
// of the race templates and of the starter campaign's premade characters.
//
//   make_selection_art <data folder>          writes the files
//   make_selection_art --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <string>
#include <vector>

#include "data/generators/entities/StarterRecruits.h"
#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/format/tests/FormatFixtures.h"

namespace {

using starter::ColourCanvas;
using starter::rgb;

const Color kSelectionSteel = rgb(48, 52, 46);
const Color kSelectionDark = rgb(18, 20, 17);
const Color kSelectionLight = rgb(120, 128, 104);
const Color kSelectionWell = rgb(30, 44, 24);
const Color kSelectionStrip = rgb(70, 58, 36);

/// One race's portrait list: its file, its names and the colour its faces share.
struct PortraitRace {
    const char* file;
    std::vector<std::string> names;
    Color skin;
    Color ground;
};

std::vector<PortraitRace> portraitRaces() {
    return {
        {"tables/velmar.txt", {"qel_m1", "qel_m2", "qel_m3"}, rgb(196, 150, 112), rgb(60, 70, 90)},
        {"tables/velmira.txt", {"qel_f1", "qel_f2", "qel_f3"}, rgb(210, 164, 130), rgb(90, 60, 80)},
        {"tables/skarraks.txt", {"vorrak_1", "vorrak_2"}, rgb(120, 140, 90), rgb(70, 60, 40)},
        {"tables/houndlings.txt", {"hound_1", "hound_2"}, rgb(150, 110, 70), rgb(50, 70, 50)},
        {"tables/witherkin.txt", {"sereth_1", "sereth_2"}, rgb(150, 160, 140), rgb(60, 50, 60)},
        {"tables/gearframes.txt", {"gear_1", "gear_2"}, rgb(160, 164, 170), rgb(40, 50, 60)},
        {"tables/grendars.txt", {"brakka_1", "brakka_2"}, rgb(130, 110, 90), rgb(80, 50, 40)},
    };
}

/// The big picture's size, as the selection lays it out, and the width of its
/// portrait at the left: the rest stays clear, the console column's well
/// showing through where the name and statistics are written.
constexpr int kBigPictureWidth = 425;
constexpr int kBigPictureHeight = 300;
constexpr int kBigPortraitWidth = 228;

/// A well with a dark rim and a light inner edge.
void selectionWell(ColourCanvas& c, int left, int top, int right, int bottom, Color inside) {
    c.fill(left, top, right, bottom, kSelectionDark);
    c.fill(left + 2, top + 2, right - 2, bottom - 2, kSelectionLight);
    c.fill(left + 3, top + 3, right - 3, bottom - 3, inside);
}

ColourCanvas selectionBack() {
    ColourCanvas c(800, 600, kSelectionSteel);
    c.fill(0, 0, 800, 4, kSelectionDark);
    c.fill(0, 596, 800, 600, kSelectionDark);
    c.fill(0, 0, 4, 600, kSelectionDark);
    c.fill(796, 0, 800, 600, kSelectionDark);
    // The picture well holds the big picture's portrait (the screen draws it
    // at 60, 40), the console column's well beside it the name and statistics.
    selectionWell(c, 54, 34, 60 + kBigPortraitWidth + 6, 346, kSelectionDark);
    selectionWell(c, 60 + kBigPortraitWidth + 8, 44, 542, 356, kSelectionWell);
    selectionWell(c, 544, 44, 736, 336, kSelectionWell);
    c.fill(20, 380, 780, 386, kSelectionDark);
    c.fill(20, 386, 780, 580, kSelectionStrip);
    selectionWell(c, 206, 472, 595, 506, kSelectionDark);
    return c;
}

/// The strip that covers the selection's buttons, tiled.
ColourCanvas coverTile() {
    ColourCanvas c(16, 16, kSelectionStrip);
    c.fill(0, 0, 16, 1, kSelectionLight);
    c.fill(0, 8, 16, 9, kSelectionDark);
    return c;
}

std::string pngOf(const ColourCanvas& canvas) {
    formatfixtures::PngSpec spec;
    spec.width = canvas.width();
    spec.height = canvas.height();
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Color c = canvas.get(x, y);
            spec.samples.insert(spec.samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return formatfixtures::encodePng(spec);
}

/// A bevelled plate, sunk when pressed, with the button's own first letter at its left end.
ColourCanvas identityButton(int width, char letter, bool down) {
    ColourCanvas c(width, 22, down ? kSelectionDark : kSelectionSteel);
    c.frame(down ? kSelectionDark : kSelectionLight, down ? kSelectionLight : kSelectionDark);
    c.fill(2, 2, width - 2, 20, down ? rgb(36, 30, 20) : kSelectionStrip);
    c.glyph(letter, 4, 7, 1, down ? kSelectionLight : rgb(230, 220, 170));
    return c;
}

/// A round button with a triangle pointing left or right.
ColourCanvas arrowButton(bool left, bool down) {
    ColourCanvas c(28, 28, Color());
    c.disc(13, 13, 13, kSelectionDark);
    c.disc(13, 13, 11, down ? kSelectionStrip : kSelectionSteel);
    const Color ink = down ? rgb(230, 220, 170) : kSelectionLight;
    for (int row = 0; row < 11; ++row) {
        const int half = row <= 5 ? row : 10 - row;
        for (int col = 0; col <= half; ++col) c.set(left ? 18 - col : 9 + col, 8 + row, ink);
    }
    return c;
}

/// A face over shoulders on the race's ground, varied by the name's number.
ColourCanvas face(int width, int height, Color skin, Color ground, int variant, int cx) {
    ColourCanvas c(width, height, ground);
    for (int y = 0; y < height; y += 6)
        c.fill(0, y, width, y + 2, rgb(ground.r / 2 + 10, ground.g / 2 + 10, ground.b / 2 + 10));
    const int headRy = height / 4;
    const int headRx = headRy * 3 / 4;
    const Color cloth = rgb(40 + 30 * variant, 60, 80 - 10 * variant);
    c.ellipse(cx, height - height / 8, std::min(width * 2 / 5, cx * 9 / 10), height / 4, cloth);
    c.ellipse(cx, height / 2 - height / 10, headRx, headRy, skin);
    const Color hair = rgb(60 + 50 * (variant % 3), 40 + 20 * variant, 30);
    c.ellipse(cx, height / 2 - height / 10 - headRy * 3 / 4, headRx, headRy / 3, hair);
    const int eyeY = height / 2 - height / 8;
    c.disc(cx - headRx / 3, eyeY, std::max(1, headRx / 8), kSelectionDark);
    c.disc(cx + headRx / 3, eyeY, std::max(1, headRx / 8), kSelectionDark);
    c.fill(0, 0, width, 1, kSelectionLight);
    c.fill(0, height - 1, width, height, kSelectionDark);
    return c;
}

/// A portrait for the squad's small pictures: the figure in the middle.
ColourCanvas smallFace(Color skin, Color ground, int variant) { return face(75, 100, skin, ground, variant, 75 / 2); }

/// The character selection's big picture: the portrait at its left, clear
/// beside it where the selection writes the name and statistics.
ColourCanvas bigFace(Color skin, Color ground, int variant) {
    const ColourCanvas portrait =
        face(kBigPortraitWidth, kBigPictureHeight, skin, ground, variant, kBigPortraitWidth / 2);
    ColourCanvas c(kBigPictureWidth, kBigPictureHeight);
    for (int y = 0; y < portrait.height(); ++y)
        for (int x = 0; x < portrait.width(); ++x) c.set(x, y, portrait.get(x, y));
    return c;
}

std::vector<starter::Output> selectionOutputs() {
    std::vector<starter::Output> files = {
        {"gui/back/sel_char.zar", starter::zarBytes(selectionBack())},
        {"gui/back/game_bar_fill.png", pngOf(coverTile())},
    };
    struct IdentityButton {
        const char* name;
        int width;
        char letter;
    };
    const IdentityButton buttons[] = {{"cname", 132, 'N'}, {"cage", 78, 'A'}, {"csex", 78, 'S'}, {"crace", 120, 'R'}};
    for (const IdentityButton& button : buttons) {
        files.push_back({std::string("gui/btn/") + button.name + "_up.zar",
                         starter::zarBytes(identityButton(button.width, button.letter, false))});
        files.push_back({std::string("gui/btn/") + button.name + "_dn.zar",
                         starter::zarBytes(identityButton(button.width, button.letter, true))});
    }
    for (const bool left : {true, false}) {
        const std::string name = left ? "gui/btn/arrowL" : "gui/btn/arrowR";
        files.push_back({name + "_up.zar", starter::zarBytes(arrowButton(left, false))});
        files.push_back({name + "_dn.zar", starter::zarBytes(arrowButton(left, true))});
    }
    for (const PortraitRace& race : portraitRaces()) {
        std::string list;
        int variant = 0;
        for (const std::string& name : race.names) {
            list += name + "\n";
            files.push_back(
                {"gui/char/" + name + ".zar", starter::zarBytes(smallFace(race.skin, race.ground, variant))});
            files.push_back(
                {"gui/char/big/" + name + ".zar", starter::zarBytes(bigFace(race.skin, race.ground, variant))});
            ++variant;
        }
        files.push_back({race.file, list});
    }
    // The race templates a campaign may offer as they stand, and the starter
    // campaign's premade characters, by their "Display Name".
    struct RaceFace {
        const char* race;
        Color skin;
        Color ground;
        int variant;
    };
    const RaceFace faces[] = {{"Human", rgb(200, 156, 120), rgb(70, 90, 60), 0},
                              {"Sereth", rgb(150, 160, 140), rgb(60, 50, 60), 1}};
    const auto bigFaceOf = [&faces](const std::string& race) {
        const RaceFace& face = race == faces[1].race ? faces[1] : faces[0];
        return starter::zarBytes(bigFace(face.skin, face.ground, face.variant));
    };
    for (const RaceFace& face : faces)
        files.push_back({std::string("gui/char/big/") + face.race + ".zar", bigFaceOf(face.race)});
    for (const starterrecruits::Recruit& premade : starterrecruits::kPremades)
        files.push_back({std::string("gui/char/big/") + premade.name + ".zar", bigFaceOf(premade.race)});
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, selectionOutputs, "; run make_selection_art <data folder>");
}
