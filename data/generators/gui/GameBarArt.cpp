// Writes the starter art of the game bar: the group panel
// gui/back/game_bar_panel, the window button faces gui/btn/gbar_std_up and
// _dn, the stance, sentry, overwatch, minimap and message list boxes and the
// squad tab faces under gui/btn/ (each _up and _dn), the hand slots' faces,
// gauge frames and aimed-shot toggles gui/btn/lhand_* and rhand_*, the empty
// action-point dot gui/misc/ap_dot_back, a portrait under gui/char/ for each
// starter character's, starter campaign premade's and starter mission
// character's display name and the
// empty slot gui/char/no_char, and a rank insignia under gui/rank/ for each
// rank name. With --check, compares the files already in the folder with
// what it would write.
//
//   make_game_bar_art <data folder>          writes the files
//   make_game_bar_art --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/generators/entities/StarterRecruits.h"
#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "data/generators/gui/Glyphs.h"
#include "data/generators/gui/PortraitFace.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"

namespace {

using starter::rgb;
using BarCanvas = starter::ColourCanvas;

const Color kClear = rgb(0, 0, 0, 0);
const Color kInk = rgb(230, 230, 230);
const Color kDark = rgb(40, 44, 36);

std::string zarOf(const BarCanvas& canvas) { return starter::zarBytes(canvas); }

/// A face for a box or button: a plate, lighter when up, inset when down.
BarCanvas plate(int width, int height, bool down) {
    BarCanvas c(width, height, down ? rgb(70, 78, 60) : rgb(96, 106, 84));
    if (down)
        c.frame(rgb(40, 44, 34), rgb(140, 150, 120));
    else
        c.frame(rgb(160, 170, 140), rgb(40, 44, 34));
    return c;
}

/// The group panel behind the small portraits.
BarCanvas groupPanel() {
    // Ends where the sentry boxes begin (x 651 of the bar), which it must not cover.
    BarCanvas c(390, 92, rgb(30, 36, 26));
    c.frame(rgb(60, 248, 0), rgb(20, 40, 14));
    for (int k = 0; k < 6; ++k) c.fill(25 + 57 * k, 12, 84 + 57 * k, 89, rgb(18, 22, 16));
    return c;
}

/// A figure standing, crouching or lying on a box face.
BarCanvas stanceBox(int stance, bool down) {
    BarCanvas c = plate(30, 22, down);
    const int shift = down ? 1 : 0;
    if (stance == 0) {
        c.disc(15 + shift, 5 + shift, 2, kInk);
        c.fill(14 + shift, 8 + shift, 17 + shift, 19 + shift, kInk);
    } else if (stance == 1) {
        c.disc(15 + shift, 9 + shift, 2, kInk);
        c.fill(13 + shift, 12 + shift, 18 + shift, 19 + shift, kInk);
    } else {
        c.disc(7 + shift, 15 + shift, 2, kInk);
        c.fill(10 + shift, 14 + shift, 24 + shift, 17 + shift, kInk);
    }
    return c;
}

/// Sentry modes 1 to 3 as that many marks, overwatch (0) as an eye; light, so the window colour tints it.
BarCanvas sentryBox(int marks, bool down) {
    BarCanvas c = plate(30, 22, down);
    const int shift = down ? 1 : 0;
    if (marks == 0) {
        c.fill(8 + shift, 9 + shift, 23 + shift, 13 + shift, kInk);
        c.disc(15 + shift, 11 + shift, 3, kDark);
        return c;
    }
    for (int m = 0; m < marks; ++m) c.disc(15 - 5 * (marks - 1) + 10 * m + shift, 11 + shift, 3, kInk);
    return c;
}

/// The minimap box (a grid) and the message list box (lines).
BarCanvas mapTextBox(bool map, bool down) {
    BarCanvas c = plate(28, 28, down);
    const int shift = down ? 1 : 0;
    if (map) {
        c.fill(6 + shift, 6 + shift, 22 + shift, 22 + shift, rgb(40, 90, 30));
        for (int i = 6; i <= 22; i += 4) {
            c.fill(i + shift, 6 + shift, i + 1 + shift, 22 + shift, kInk);
            c.fill(6 + shift, i + shift, 22 + shift, i + 1 + shift, kInk);
        }
    } else {
        for (int y = 7; y < 22; y += 4) c.fill(6 + shift, y + shift, 22 + shift, y + 2 + shift, kInk);
    }
    return c;
}

/// The squad tab face: a grey the colour scale tints, dark enough that the
/// name in the style's light yellow reads on it when dimmed or tinted.
BarCanvas squadTab(bool down) {
    BarCanvas c(80, 30, down ? rgb(88, 88, 88) : rgb(76, 76, 76));
    c.frame(rgb(170, 170, 170), rgb(30, 30, 30));
    c.fill(6, 19, 75, 25, rgb(36, 36, 36));
    return c;
}

/// A hand slot's face: a plate with a palm outline on the side of its hand.
BarCanvas handFace(bool left, bool down) {
    BarCanvas c = plate(left ? 140 : 142, 69, down);
    const int palm = left ? 12 : 100;
    c.fill(palm, 20, palm + 26, 50, rgb(120, 130, 104));
    for (int finger = 0; finger < 4; ++finger)
        c.fill(palm + 2 + 6 * finger, 8, palm + 6 + 6 * finger, 20, rgb(120, 130, 104));
    // The ammunition gauge lights its rows over the hand's ground, in a recess of the face.
    c.fill(128, 4, 140, 48, kClear);
    return c;
}

/// The ammunition gauge's frame beside the hand, 10 by 42.
BarCanvas gaugeFrame(bool down) {
    BarCanvas c(10, 42, kClear);
    c.fill(0, 0, 10, 1, down ? rgb(90, 100, 80) : rgb(150, 160, 130));
    c.fill(0, 41, 10, 42, rgb(40, 44, 34));
    c.fill(0, 0, 1, 42, rgb(120, 130, 104));
    c.fill(9, 0, 10, 42, rgb(120, 130, 104));
    return c;
}

/// The aimed-shot toggle: a cross-hair, lit when on.
BarCanvas aimToggle(bool on, bool down) {
    BarCanvas c(21, 19, kClear);
    const Color ink = on ? rgb(230, 60, 40) : rgb(150, 150, 140);
    const int shift = down ? 1 : 0;
    c.disc(10 + shift, 9 + shift, 7, ink);
    c.disc(10 + shift, 9 + shift, 5, kClear);
    c.fill(9 + shift, 1 + shift, 12 + shift, 18 + shift, ink);
    c.fill(2 + shift, 8 + shift, 19 + shift, 11 + shift, ink);
    return c;
}

BarCanvas emptyDot() {
    BarCanvas c(9, 9, kClear);
    c.disc(4, 4, 4, rgb(60, 60, 60));
    c.disc(4, 4, 2, rgb(30, 30, 30));
    return c;
}

/// A portrait: a light face and shoulders on a dark ground, bright enough for the bar's green tint.
BarCanvas portrait(int seed) {
    return starter::portraitOf(seed, rgb(24 + seed * 7 % 40, 30, 40 + seed * 11 % 50),
                               rgb(214 - seed * 7 % 50, 190 - seed * 9 % 60, 170 - seed * 5 % 50),
                               rgb(190 - seed * 13 % 30, 190 - seed * 7 % 30, 180));
}

/// A beast's portrait, as light as the faces for the bar's tint.
BarCanvas beastPortrait(int seed) { return starter::beastPortraitOf(seed, rgb(24 + seed * 7 % 40, 30, 40 + seed * 11 % 50)); }

BarCanvas noCharacter() {
    BarCanvas c(75, 100, rgb(30, 30, 30));
    c.frame(rgb(80, 80, 80), rgb(10, 10, 10));
    for (int i = 0; i < 60; ++i) {
        c.set(8 + i, 20 + i, rgb(120, 120, 120));
        c.set(66 - i, 20 + i, rgb(120, 120, 120));
    }
    return c;
}

/// Rank insignia: as many chevrons as the rank's place allows, in gold.
BarCanvas insignia(int rank) {
    BarCanvas c(16, 16, kClear);
    const int chevrons = 1 + rank % 4;
    for (int k = 0; k < chevrons; ++k) {
        const int top = 2 + 3 * k;
        for (int i = 0; i < 7; ++i) {
            c.set(1 + i, top + i / 2, rgb(230, 190, 60));
            c.set(14 - i, top + i / 2, rgb(230, 190, 60));
        }
    }
    if (rank >= 7) c.disc(8, 13, 2, rgb(230, 190, 60));
    return c;
}

/// The display names of the starter characters, the multiplayer characters
/// and the characters of the starter missions (tutorial squads, skirmish fighters).
const char* const kStarterNames[] = {"Brakka",   "Dog",        "Gearframe", "Human",    "Dummy",    "Rat",
                                     "Sereth",   "Vorrak",     "Brak",      "Fenna",    "Hale",     "scout",
                                     "runner",   "key holder", "rifleman",  "gunner",   "patient",  "raider",
                                     "ranger 0", "ranger 1",   "ranger 2",  "ranger 3", "ranger 4", "ranger 5",
                                     "raider 0", "raider 1",   "raider 2",  "raider 3", "raider 4", "raider 5"};

const char* const kMissionPeople[] = {"squad leader",    "Trader", "Guard",   "Recruiter",
                                      "sneaking ranger", "driver", "ferryman"};

/// The turn panel's backgrounds: a dark plate, the bar's trough on the waiting one.
/// Tall enough for the end buttons inside its frame. The panel stands in the
/// view's corner: a shadowed right edge read as a frame cut off by the window,
/// so the outline is bright all round.
BarCanvas turnPanel(bool own) {
    BarCanvas c(120, 50, own ? rgb(34, 46, 28) : rgb(40, 36, 26));
    c.frame(rgb(60, 248, 0), rgb(60, 248, 0));
    if (!own) c.fill(4, 19, 116, 24, rgb(16, 16, 12));
    return c;
}

/// The end-turn panel's buttons: their two lines are centred two pixels
/// right of the button's box, so the raised plate starts two pixels in,
/// clear before it (centred on the box, "COMBAT" ran to the plate's right
/// edge); held, the lines move three pixels left and the sunk plate spans
/// the whole box.
BarCanvas endButtonFace(bool down) {
    constexpr int kWidth = 39;
    constexpr int kHeight = 26;
    constexpr int kRaisedLeft = 2;
    if (down) return plate(kWidth, kHeight, true);
    const BarCanvas face = plate(kWidth - kRaisedLeft, kHeight, false);
    BarCanvas c(kWidth, kHeight, kClear);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < face.width(); ++x) c.set(kRaisedLeft + x, y, face.get(x, y));
    return c;
}

/// The accuracy pop-up: a dark plate the four coloured labels sit on.
BarCanvas accuracyPanel() {
    BarCanvas c(44, 70, rgb(24, 30, 20));
    c.frame(rgb(60, 248, 0), rgb(20, 40, 14));
    return c;
}

/// The minimap markers: a filled dot inside the frame, a ring beside it; white so the colour scale tints them.
BarCanvas minimapMarker(bool inside) {
    BarCanvas c(5, 5, kClear);
    c.disc(2, 2, 2, rgb(255, 255, 255));
    if (!inside) c.set(2, 2, kClear);
    return c;
}

/// A frame of the jammed minimap's static, from a fixed sequence so the files never change.
BarCanvas minimapNoise(int frame) {
    BarCanvas c(212, 100, rgb(0, 0, 0));
    std::uint32_t state = 0x9e3779b9u * static_cast<std::uint32_t>(frame + 1);
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grey = static_cast<int>(state >> 28) * 17;
            c.set(x, y, rgb(grey, grey, grey));
        }
    }
    return c;
}

std::vector<starter::Output> gameBarOutputs() {
    std::vector<starter::Output> files;
    files.push_back({"gui/back/game_bar_panel.zar", zarOf(groupPanel())});
    for (const bool down : {false, true}) {
        const std::string state = down ? "_dn.zar" : "_up.zar";
        files.push_back({"gui/btn/gbar_std" + state, zarOf(plate(50, 22, down))});
        const char* const stances[] = {"stand", "crouch", "prone"};
        for (int s = 0; s < 3; ++s)
            files.push_back({std::string("gui/btn/") + stances[s] + state, zarOf(stanceBox(s, down))});
        for (int m = 1; m <= 3; ++m)
            files.push_back({"gui/btn/sentry" + std::to_string(m) + state, zarOf(sentryBox(m, down))});
        files.push_back({"gui/btn/overwatch" + state, zarOf(sentryBox(0, down))});
        files.push_back({"gui/btn/map" + state, zarOf(mapTextBox(true, down))});
        files.push_back({"gui/btn/text" + state, zarOf(mapTextBox(false, down))});
        files.push_back({"gui/btn/squad" + state, zarOf(squadTab(down))});
        const std::string press = down ? "_dn" : "_up";
        for (const bool left : {true, false}) {
            const std::string hand = left ? "gui/btn/lhand" : "gui/btn/rhand";
            files.push_back({hand + press + ".zar", zarOf(handFace(left, down))});
            files.push_back({hand + press + "a.zar", zarOf(gaugeFrame(down))});
            files.push_back({hand + press + "t0.zar", zarOf(aimToggle(false, down))});
            files.push_back({hand + press + "t1.zar", zarOf(aimToggle(true, down))});
        }
    }
    files.push_back({"gui/misc/ap_dot_back.zar", zarOf(emptyDot())});
    files.push_back({"gui/back/end_turn.zar", zarOf(turnPanel(true))});
    files.push_back({"gui/back/other_turn.zar", zarOf(turnPanel(false))});
    // Each end button draws its label over a second line, each half the face high:
    // a face this size holds "COMBAT" and the second line inside its frame.
    files.push_back({"gui/btn/endtrn_up.zar", zarOf(endButtonFace(false))});
    files.push_back({"gui/btn/endtrn_dn.zar", zarOf(endButtonFace(true))});
    files.push_back({"gui/back/accuracy.zar", zarOf(accuracyPanel())});
    files.push_back({"gui/misc/mmap/circle1.zar", zarOf(minimapMarker(true))});
    files.push_back({"gui/misc/mmap/circle5.zar", zarOf(minimapMarker(false))});
    for (int frame = 0; frame < 5; ++frame)
        files.push_back({"gui/misc/minimap_noise000" + std::to_string(frame) + ".zar", zarOf(minimapNoise(frame))});
    int seed = 0;
    for (const char* name : kStarterNames) {
        // The beasts' races show a beast's head.
        const BarCanvas picture = starter::isBeastRace(name) ? beastPortrait(seed) : portrait(seed);
        ++seed;
        files.push_back({std::string("gui/char/") + name + ".zar", zarOf(picture)});
    }
    for (const starterrecruits::Recruit& premade : starterrecruits::kPremades)
        files.push_back({std::string("gui/char/") + premade.name + ".zar", zarOf(portrait(seed++))});
    // The people the starter missions place by name: the speech window and
    // the game bar show them too.
    for (const char* name : kMissionPeople)
        files.push_back({std::string("gui/char/") + name + ".zar", zarOf(portrait(seed++))});
    files.push_back({"gui/char/no_char.zar", zarOf(noCharacter())});
    for (int rank = 0; rank < Tables::kRankCount; ++rank)
        files.push_back({std::string("gui/rank/") + Tables::rankNames[rank] + ".zar", zarOf(insignia(rank))});
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, gameBarOutputs, "; run make_game_bar_art <data folder>");
}
