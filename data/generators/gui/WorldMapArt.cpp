// Writes the world map view's pictures: the party and destination markers
// and the location rings under gui/misc/worldm/, and the four frame corners
// gui/back/wm_TL, wm_TR, wm_BL and wm_BR, all drawn here; and the world map
// screen's back, its menu panel, the month plates and the hour dials. The markers and
// rings are white on a dark edge, because the view multiplies them by the
// marker's or the location's colour; the frame corners keep their own.
// With --check, compares the files already in the folder with what it would
// write and fails when any differs or is missing.
//
//   make_world_map_art <data folder>          writes the files
//   make_world_map_art --check <data folder>  exit 0 when they are current
#include <cmath>
#include <cstdint>
#include <functional>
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

namespace {

/// The palette every picture shares; index 0 is the clear pixel.
enum Ink : std::uint8_t { kClear = 0, kWhite, kLight, kEdge, kMetalDark, kMetal, kMetalLight, kRivet, kInkCount };

Color rgb(int r, int g, int b) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255);
}

const Color kPaletteColours[kInkCount] = {rgb(0, 0, 0),    rgb(255, 255, 255), rgb(200, 200, 200), rgb(36, 36, 36),
                                          rgb(52, 48, 40), rgb(112, 104, 84),  rgb(178, 166, 130), rgb(28, 26, 22)};

using starter::InkCanvas;

/// The canvas as a ZAR file on the shared palette.
std::string zarFileBytes(const InkCanvas& canvas) {
    return starter::zarBytes(canvas, std::vector<Color>(std::begin(kPaletteColours), std::end(kPaletteColours)));
}

// ---- Markers ---------------------------------------------------------------------------

/// Where the party stands: a white disc on a dark edge.
InkCanvas partyPosition() {
    InkCanvas c(15, 15);
    c.disc(7.5f, kEdge);
    c.disc(5.5f, kWhite);
    return c;
}

/// Over the party marker while the pointer is on it: a broken ring around it.
InkCanvas enterRing() {
    InkCanvas c(27, 27);
    c.paintWhere(
        [](float dx, float dy) {
            const float d = dx * dx + dy * dy;
            return d <= 13.5f * 13.5f && d >= 9.5f * 9.5f && std::fabs(dx) > 3.0f && std::fabs(dy) > 3.0f;
        },
        kEdge);
    c.paintWhere(
        [](float dx, float dy) {
            const float d = dx * dx + dy * dy;
            return d <= 12.5f * 12.5f && d >= 10.5f * 10.5f && std::fabs(dx) > 4.0f && std::fabs(dy) > 4.0f;
        },
        kWhite);
    return c;
}

/// The party on its way: a target of white rings.
InkCanvas partyMoving() {
    InkCanvas c(17, 17);
    c.disc(8.5f, kEdge);
    c.disc(7.0f, kWhite);
    c.disc(4.0f, kEdge);
    c.disc(2.0f, kWhite);
    return c;
}

/// An exclamation mark, in the ink, centred in the canvas.
void exclamation(InkCanvas& c, Ink ink) {
    const float cx = static_cast<float>(c.width()) / 2.0f;
    const float cy = static_cast<float>(c.height()) / 2.0f;
    c.stroke(cx, cy - 5.5f, cx, cy + 1.0f, 1.3f, ink);
    c.stroke(cx, cy + 4.5f, cx, cy + 4.5f, 1.4f, ink);
}

/// The two pictures the marker blinks between during an encounter.
InkCanvas encounterMark(bool alternate) {
    InkCanvas c(21, 21);
    if (alternate) {
        c.paintWhere([](float dx, float dy) { return dx * dx + dy * dy <= 10.5f * 10.5f; }, kEdge);
        c.paintWhere(
            [](float dx, float dy) {
                const float d = dx * dx + dy * dy;
                return d <= 9.0f * 9.0f && d >= 7.0f * 7.0f;
            },
            kWhite);
        exclamation(c, kWhite);
    } else {
        c.disc(10.5f, kEdge);
        c.disc(9.0f, kWhite);
        exclamation(c, kEdge);
    }
    return c;
}

/// A wide ring (loaded with the others; the view does not draw it).
InkCanvas encounterCircle() {
    InkCanvas c(31, 31);
    c.paintWhere(
        [](float dx, float dy) {
            const float d = dx * dx + dy * dy;
            return d <= 15.5f * 15.5f && d >= 12.5f * 12.5f;
        },
        kEdge);
    c.paintWhere(
        [](float dx, float dy) {
            const float d = dx * dx + dy * dy;
            return d <= 14.5f * 14.5f && d >= 13.5f * 13.5f;
        },
        kWhite);
    return c;
}

/// The destination: a white cross on a dark edge.
InkCanvas destinationCross() {
    InkCanvas c(15, 15);
    c.stroke(2.5f, 2.5f, 12.5f, 12.5f, 2.4f, kEdge);
    c.stroke(12.5f, 2.5f, 2.5f, 12.5f, 2.4f, kEdge);
    c.stroke(2.5f, 2.5f, 12.5f, 12.5f, 1.2f, kWhite);
    c.stroke(12.5f, 2.5f, 2.5f, 12.5f, 1.2f, kWhite);
    return c;
}

/// A location: a ring with a dot in the middle, clear between so the map shows.
InkCanvas locationRing(int side) {
    InkCanvas c(side, side);
    const float outer = static_cast<float>(side) / 2.0f;
    const float band = side >= 40 ? 4.0f : 3.0f;
    const auto ring = [&](float from, float to, Ink ink) {
        c.paintWhere(
            [&](float dx, float dy) {
                const float d = dx * dx + dy * dy;
                return d <= to * to && d >= from * from;
            },
            ink);
    };
    ring(outer - band - 1.0f, outer, kEdge);
    ring(outer - band, outer - 1.0f, kWhite);
    c.disc(3.0f, kEdge);
    c.disc(2.0f, kLight);
    return c;
}

// ---- Frame corners ---------------------------------------------------------------------

constexpr int kCornerWidth = 41;
constexpr int kCornerHeight = 39;
constexpr int kBar = 7;

/// A riveted metal bracket along the two outer edges of one corner of the
/// view. The corners sit at fixed places of the world map screen, a few
/// pixels outside the view on some sides, where the view clips them: the
/// bracket starts the inset from the picture's outer edges so it shows whole.
InkCanvas frameCorner(bool right, bool bottom, int insetX, int insetY) {
    InkCanvas upright(kCornerWidth, kCornerHeight);
    // Drawn as the top-left corner, then mirrored.
    const int x0 = insetX;
    const int y0 = insetY;
    upright.fill(x0, y0, kCornerWidth, y0 + kBar, kMetalDark);
    upright.fill(x0, y0, x0 + kBar, kCornerHeight, kMetalDark);
    upright.fill(x0 + 1, y0 + 1, kCornerWidth - 1, y0 + kBar - 1, kMetal);
    upright.fill(x0 + 1, y0 + 1, x0 + kBar - 1, kCornerHeight - 1, kMetal);
    upright.fill(x0 + 1, y0 + 1, kCornerWidth - 1, y0 + 2, kMetalLight);
    upright.fill(x0 + 1, y0 + 1, x0 + 2, kCornerHeight - 1, kMetalLight);
    for (const int along : {3, 18, 30}) {
        upright.fill(x0 + along, y0 + 3, x0 + along + 2, y0 + 5, kRivet);
        upright.fill(x0 + 3, y0 + along, x0 + 5, y0 + along + 2, kRivet);
    }
    InkCanvas c(kCornerWidth, kCornerHeight);
    for (int y = 0; y < kCornerHeight; ++y) {
        for (int x = 0; x < kCornerWidth; ++x) {
            c.set(right ? kCornerWidth - 1 - x : x, bottom ? kCornerHeight - 1 - y : y, upright.get(x, y));
        }
    }
    return c;
}

// ---- The world map screen ---------------------------------------------------------------

/// The screen's 800 x 600 back: a metal panel with the view's well and the
/// recesses of the date counters, the month, the hour dial and the list.
InkCanvas worldMapBack() {
    InkCanvas c(800, 600);
    c.fill(0, 0, 800, 600, kMetal);
    c.fill(0, 0, 800, 2, kMetalLight);
    c.fill(0, 0, 2, 600, kMetalLight);
    c.fill(0, 598, 800, 600, kMetalDark);
    c.fill(798, 0, 800, 600, kMetalDark);
    const auto recess = [&c](int left, int top, int right, int bottom) {
        c.fill(left - 2, top - 2, right + 2, bottom + 2, kMetalDark);
        c.fill(left, top, right, bottom, kEdge);
    };
    recess(27, 23, 630, 580);
    // The date's recess reaches past the time counter's last digit, which ends at 793.
    recess(645, 15, 796, 115);
    recess(653, 125, 783, 367);
    for (const int y : {8, 590})
        for (int x = 12; x < 790; x += 60) c.fill(x, y, x + 2, y + 2, kRivet);
    return c;
}

/// A month's plate: one notch per month along the bottom, so each differs.
InkCanvas monthPlate(int month) {
    InkCanvas c(24, 16);
    c.fill(0, 0, 24, 16, kMetalDark);
    c.fill(1, 1, 23, 15, kMetalLight);
    for (int i = 0; i <= month; ++i) c.set(1 + i * 2 - (i / 11) * 22, i < 11 ? 12 : 9, kEdge);
    c.fill(4, 3, 20, 7, kWhite);
    return c;
}

/// The hour dial: a disc with its hand at the hour, twelve at the top and
/// twenty-four hours once around.
InkCanvas hourDial(int hour) {
    InkCanvas c(40, 40);
    c.disc(19.0f, kMetalDark);
    c.disc(17.0f, kLight);
    // Sines of the multiples of 15 degrees, from a table so that every
    // machine draws the same pixels.
    static const float kSines[7] = {0.0f, 0.258819f, 0.5f, 0.707107f, 0.866025f, 0.965926f, 1.0f};
    const auto sine = [](int step) {
        step = ((step % 24) + 24) % 24;
        const int inHalf = step % 12;
        const float value = kSines[inHalf <= 6 ? inHalf : 12 - inHalf];
        return step < 12 ? value : -value;
    };
    const float x = -sine(hour) * 14.0f;
    const float y = sine(hour + 6) * 14.0f;
    c.stroke(20.0f, 20.0f, 20.0f + x, 20.0f + y, 1.5f, kEdge);
    return c;
}

/// The world map menu's panel, 320 x 380, framed like the screen.
InkCanvas worldMenuPanel() {
    InkCanvas c(320, 380);
    c.fill(0, 0, 320, 380, kMetalDark);
    c.fill(3, 3, 317, 377, kMetal);
    c.fill(3, 3, 317, 5, kMetalLight);
    c.fill(80, 17, 235, 41, kEdge);
    return c;
}

using starter::Output;

std::vector<Output> outputs() {
    std::vector<Output> files;
    const auto add = [&](const char* name, const InkCanvas& canvas) {
        files.push_back({std::string(name) + ".zar", zarFileBytes(canvas)});
    };
    add("gui/misc/worldm/dest", destinationCross());
    add("gui/misc/worldm/encounter", encounterMark(false));
    add("gui/misc/worldm/encounteralt", encounterMark(true));
    add("gui/misc/worldm/enter", enterRing());
    add("gui/misc/worldm/moving", partyMoving());
    add("gui/misc/worldm/pos", partyPosition());
    add("gui/misc/worldm/encounteraltcircle", encounterCircle());
    add("gui/misc/worldm/locations", locationRing(56));
    add("gui/misc/worldm/locationl", locationRing(72));
    add("gui/misc/worldm/location20", locationRing(40));
    add("gui/misc/worldm/location10", locationRing(24));
    // The world map screen's view spans (27, 23)-(630, 580); the corners sit at
    // (24, 13), (589, 14), (25, 541) and (589, 541).
    add("gui/back/wm_BL", frameCorner(false, true, 2, 0));
    add("gui/back/wm_TL", frameCorner(false, false, 3, 10));
    add("gui/back/wm_TR", frameCorner(true, false, 0, 9));
    add("gui/back/wm_BR", frameCorner(true, true, 0, 0));
    add("gui/back/WorldMap", worldMapBack());
    add("gui/back/menu", worldMenuPanel());
    for (int i = 0; i < 24; ++i) {
        const std::string number = std::string(i < 10 ? "0" : "") + std::to_string(i);
        if (i < 12) add(("gui/misc/months/" + number).c_str(), monthPlate(i));
        add(("gui/misc/hourdial/" + number).c_str(), hourDial(i));
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, outputs, " (run make_world_map_art on the data folder)");
}
