// Writes the starter art of the game's widgets and cursors: the button faces
// and their state overlays under gui/btn/{big,med,small}/, the spinner digit
// strips gui/font/spin_large and spin_small, the slider knob gui/misc/slider,
// the check box pictures gui/btn/check_up and check_dn, the cursor set
// gui/cursors.cfg and its pictures under gui/cursor/game/, the seven wait
// pictures gui/wait/wait1.jpg .. wait7.jpg, the message box backgrounds
// gui/back/error and input_single, and the full-screen pictures of the title
// menu and the end screens under gui/back/, the game bar's background
// gui/back/game_bar_long, the game's drop list panel
// gui/misc/drop_down, the player colour swatch gui/misc/multiplayer_color and
// the options tab pictures gui/btn/optionstab1 .. optionstab3, and the
// options window's backgrounds gui/back/options_*, knobs gui/btn/radio1 ..
// radio4 and volume needles and groove gui/misc/volume_*, all drawn here.
// With --check, compares the files already in the folder with what it would
// write and fails when any differs or is missing.
//
//   make_starter_widgets <data folder>          writes the files
//   make_starter_widgets --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "data/generators/gui/Glyphs.h"
#include "engine/file/StringFile.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace {

using starter::ColourCanvas;
using starter::rgb;
using starter::zarBytes;
using Canvas = ColourCanvas;

const Color kClear = rgb(0, 0, 0, 0);
const Color kBlack = rgb(0, 0, 0);
const Color kWhite = rgb(255, 255, 255);

// ---- Buttons ---------------------------------------------------------------------------

struct ButtonSize {
    const char* folder;
    int width;
    int height;
    /// Where the label starts: the face's lamp sits left of it.
    int labelLeft;
};

const ButtonSize kButtonSizes[] = {{"big", 232, 41, 57}, {"med", 150, 23, 32}, {"small", 95, 23, 32}};

/// The lamp colour of each face variant.
const Color kLamps[11] = {rgb(200, 60, 40),  rgb(220, 150, 40),  rgb(200, 200, 60), rgb(90, 190, 60),
                          rgb(50, 170, 150), rgb(60, 130, 210),  rgb(120, 90, 210), rgb(190, 80, 170),
                          rgb(160, 120, 80), rgb(150, 150, 150), rgb(230, 110, 90)};

/// A dark metal plate with a lamp of the variant's colour left of the label.
Canvas buttonFace(const ButtonSize& size, int variant) {
    Canvas c(size.width, size.height);
    c.fill(0, 0, size.width, size.height, rgb(40, 38, 32));
    c.fill(2, 2, size.width - 2, size.height - 2, rgb(70, 66, 56));
    // Brushed rows: every third row a shade lighter.
    for (int y = 3; y < size.height - 3; y += 3) c.fill(3, y, size.width - 3, y + 1, rgb(78, 74, 63));
    const int lampSide = std::min(size.labelLeft - 12, size.height - 8);
    const int lampTop = (size.height - lampSide) / 2;
    const int lampLeft = (size.labelLeft - lampSide) / 2;
    c.fill(lampLeft - 1, lampTop - 1, lampLeft + lampSide + 1, lampTop + lampSide + 1, rgb(20, 20, 16));
    c.fill(lampLeft, lampTop, lampLeft + lampSide, lampTop + lampSide, kLamps[variant]);
    c.fill(lampLeft + 1, lampTop + 1, lampLeft + lampSide / 2, lampTop + lampSide / 3 + 1, rgb(240, 240, 220));
    // A screw in the right end.
    const int screwY = size.height / 2;
    c.fill(size.width - 9, screwY - 2, size.width - 5, screwY + 2, rgb(110, 104, 90));
    c.fill(size.width - 9, screwY, size.width - 5, screwY + 1, rgb(30, 28, 24));
    return c;
}

/// The state overlay: a bevel, lit from the top left when up, from the
/// bottom right and with a shaded inside when down; clear elsewhere.
Canvas buttonOverlay(const ButtonSize& size, bool down) {
    Canvas c(size.width, size.height);
    c.fill(0, 0, size.width, size.height, kClear);
    if (down) c.fill(2, 2, size.width - 2, size.height - 2, rgb(0, 0, 0, 96));
    const Color light = rgb(214, 200, 150);
    const Color shade = rgb(16, 14, 10);
    const Color topLeft = down ? shade : light;
    const Color bottomRight = down ? light : shade;
    c.fill(0, 0, size.width, 1, topLeft);
    c.fill(0, 0, 1, size.height, topLeft);
    c.fill(0, size.height - 1, size.width, size.height, bottomRight);
    c.fill(size.width - 1, 0, size.width, size.height, bottomRight);
    return c;
}

// ---- Spinner strips, slider, check box ---------------------------------------------------

/// 14 cells: the digits, three frames of a rolling digit, the minus sign;
/// white on black, so the spinner's colour tints the ink.
Canvas spinnerStrip(int cellWidth, int cellHeight, int scale) {
    Canvas c(cellWidth * 14, cellHeight);
    c.fill(0, 0, c.width(), c.height(), kBlack);
    const int inkLeft = (cellWidth - 5 * scale) / 2;
    const int inkTop = (cellHeight - 7 * scale) / 2;
    for (int digit = 0; digit < 10; ++digit)
        c.glyph(static_cast<char>('0' + digit), digit * cellWidth + inkLeft, inkTop, scale, kWhite);
    // A rolling digit: streaks that move down by a third of the cell each frame.
    for (int frame = 0; frame < 3; ++frame) {
        const int left = (10 + frame) * cellWidth;
        for (int y = frame * cellHeight / 9; y < cellHeight; y += cellHeight / 3) {
            c.fill(left + inkLeft, y, left + inkLeft + 5 * scale, y + scale, rgb(200, 200, 200));
        }
    }
    c.glyph('-', 13 * cellWidth + inkLeft, inkTop, scale, kWhite);
    return c;
}

Canvas sliderKnob() {
    Canvas c(5, 16);
    c.fill(0, 0, 5, 16, rgb(20, 20, 16));
    c.fill(1, 1, 4, 15, rgb(170, 160, 120));
    c.fill(1, 1, 2, 15, rgb(230, 220, 170));
    return c;
}

Canvas checkBox(bool checked) {
    Canvas c(14, 14);
    c.fill(0, 0, 14, 14, rgb(150, 150, 140));
    c.fill(0, 0, 13, 13, rgb(40, 40, 36));
    c.fill(1, 1, 13, 13, rgb(16, 16, 14));
    if (checked) {
        for (int i = 0; i < 8; ++i) {
            c.fill(3 + i, 3 + i, 5 + i, 4 + i, rgb(60, 248, 0));
            c.fill(9 - i, 3 + i, 11 - i, 4 + i, rgb(60, 248, 0));
        }
    }
    return c;
}

// ---- Cursors -------------------------------------------------------------------------------

const char* const kArrow[] = {
    "#...........", "##..........", "#o#.........", "#oo#........", "#ooo#.......", "#oooo#......",
    "#ooooo#.....", "#oooooo#....", "#ooooooo#...", "#oooooooo#..", "#ooooo#####.", "#oo#oo#.....",
    "#o#.#oo#....", "##..#oo#....", "#....#oo#...", ".....#oo#...", "......##....",
};

/// The arrow with a badge at its lower right: a letter on a coloured square.
Canvas badgeCursor(char letter, Color badge) {
    Canvas c(20, 20);
    c.fill(0, 0, 20, 20, kClear);
    for (int y = 0; y < static_cast<int>(std::size(kArrow)); ++y) {
        for (int x = 0; kArrow[y][x] != '\0'; ++x) {
            if (kArrow[y][x] == '#') c.set(x, y, kBlack);
            if (kArrow[y][x] == 'o') c.set(x, y, kWhite);
        }
    }
    c.fill(10, 10, 20, 20, kBlack);
    c.fill(11, 11, 19, 19, badge);
    c.glyph(letter, 12, 11, 1, kBlack);
    return c;
}

/// An arrow 15 pixels across pointing along (dx, dy), white outlined in black.
Canvas scrollCursor(int dx, int dy) {
    Canvas c(15, 15);
    c.fill(0, 0, 15, 15, kClear);
    const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    const double ux = dx / length;
    const double uy = dy / length;
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            const double px = x - 7;
            const double py = y - 7;
            const double along = px * ux + py * uy;
            const double across = std::fabs(px * uy - py * ux);
            const bool head = along >= -1.0 && along <= 5.5 && across <= (5.5 - along) * 0.9;
            const bool shaft = along >= -5.5 && along < -1.0 && across <= 1.0;
            if (head || shaft) c.set(x, y, kWhite);
        }
    }
    c.outline(kBlack);
    return c;
}

struct CursorLook {
    const char* key;
    const char* file;
    char letter;
    Color badge;
};

const CursorLook kCursors[] = {
    {"cursor_hand", "hand", 'H', rgb(230, 200, 75)},
    {"cursor_skill", "skill", 'S', rgb(90, 170, 230)},
    {"cursor_use", "use", 'U', rgb(60, 248, 0)},
    {"cursor_attack", "attack", 'X', rgb(230, 40, 30)},
    {"cursor_attackFriendly", "attack_friendly", 'X', rgb(240, 150, 40)},
    {"cursor_move", "move", 'M', rgb(60, 248, 0)},
    {"cursor_moveFormation", "move_formation", 'F', rgb(60, 248, 0)},
    {"cursor_run", "run", 'R', rgb(60, 248, 0)},
    {"cursor_moveBad", "move_bad", 'M', rgb(140, 140, 140)},
    {"cursor_cancelUse", "cancel_use", 'U', rgb(140, 140, 140)},
    {"cursor_select", "select", '+', rgb(230, 200, 75)},
    {"cursor_speech", "speech", 'T', rgb(252, 252, 124)},
    {"cursor_drag", "drag", 'D', rgb(230, 200, 75)},
    {"cursor_climbUp", "climb_up", '^', rgb(90, 170, 230)},
    {"cursor_climbDown", "climb_down", 'V', rgb(90, 170, 230)},
    {"cursor_vehicleIn", "vehicle_in", 'I', rgb(190, 120, 220)},
    {"cursor_vehicleOut", "vehicle_out", 'O', rgb(190, 120, 220)},
};

/// The eight scroll directions, clockwise from the upper left.
const int kScrollDirections[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

using starter::Output;

// ---- Wait pictures and box backgrounds ---------------------------------------------------------

/// A canvas as a JPEG file (no alpha).
std::string jpegBytes(const Canvas& c) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(c.width() * c.height() * 3));
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            const Color p = c.get(x, y);
            pixels.insert(pixels.end(), {p.r, p.g, p.b});
        }
    }
    return formatfixtures::encodeJpeg(pixels, c.width(), c.height(), 3, 85);
}

/// A dark screen with a ring in the picture's own colour near the top, clear
/// of the disc prompt's box, and "PLEASE WAIT" above the foot, where the wait
/// screen puts its bar and caption. It fills the 800 x 600 screen: the disc
/// prompt shows it as the whole screen. No number: the prompt names the disc.
std::string waitPicture(int number) {
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    Canvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) c.fill(0, y, kWidth, y + 1, rgb(8, 10 + y / 24, 8 + y / 40));
    const Color ink = kLamps[(number * 3) % 11];
    c.disc(kWidth / 2, 80, 48, ink);
    c.disc(kWidth / 2, 80, 36, rgb(8, 10 + 80 / 24, 8 + 80 / 40));
    const char* words = "PLEASE WAIT";
    const int textWidth = static_cast<int>(std::strlen(words)) * 6 * 6;
    for (int i = 0; words[i] != '\0'; ++i)
        c.glyph(words[i], (kWidth - textWidth) / 2 + i * 36, 420, 6, rgb(60, 248, 0));
    return jpegBytes(c);
}

/// A dark plate with a two-pixel edge in the accent colour.
Canvas boxBackground(int width, int height, Color accent) {
    Canvas c(width, height);
    c.fill(0, 0, width, height, accent);
    c.fill(2, 2, width - 2, height - 2, rgb(24, 22, 18));
    c.fill(20, 18, width - 20, height - 44, rgb(12, 12, 10));
    return c;
}

/// The one-line question's box: a well shows where to type, under the edit
/// box the save name and the password boxes put at (27, 98) to (302, 112).
Canvas inputBackground() {
    Canvas c = boxBackground(330, 165, rgb(60, 248, 0));
    starter::console::well(c, 24, 95, 306, 115);
    return c;
}

/// The multiplayer player list's panel: a framed plate with a title band,
/// a heading band and a darker well where the list box sits (30, 120 to 580, 430).
Canvas playerListPanel() {
    constexpr int kWidth = 610;
    constexpr int kHeight = 460;
    Canvas c(kWidth, kHeight);
    c.fill(0, 0, kWidth, kHeight, rgb(60, 248, 0));
    c.fill(2, 2, kWidth - 2, kHeight - 2, rgb(24, 22, 18));
    c.fill(10, 14, kWidth - 10, 52, rgb(36, 34, 28));
    c.fill(30, 62, 580, 88, rgb(36, 34, 28));
    c.fill(28, 118, 582, 432, rgb(60, 58, 48));
    c.fill(30, 120, 580, 430, rgb(10, 10, 8));
    return c;
}

/// The game bar's background: an olive plate under a green edge, with a rib
/// every 128 pixels so that the picture tiles across any width without a seam.
Canvas gameBarPanel() {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 128;
    constexpr int kRib = 128;
    Canvas c(kWidth, kHeight);
    c.fill(0, 0, kWidth, kHeight, rgb(52, 58, 44));
    c.fill(0, 0, kWidth, 2, rgb(60, 248, 0));
    c.fill(0, 2, kWidth, 4, rgb(30, 60, 20));
    c.fill(0, kHeight - 2, kWidth, kHeight, rgb(24, 28, 20));
    for (int x = 0; x < kWidth; x += kRib) {
        c.fill(x, 4, x + 1, kHeight - 2, rgb(32, 36, 26));
        c.fill(x + 1, 4, x + 2, kHeight - 2, rgb(76, 84, 64));
    }
    return c;
}

/// The row marker and progress dot: a light disc on clear, so that the
/// colour scale of its palette tints it.
Canvas markerDot() {
    constexpr int kSide = 9;
    Canvas c(kSide, kSide);
    c.fill(0, 0, kSide, kSide, kClear);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = 2 * x - (kSide - 1);
            const int dy = 2 * y - (kSide - 1);
            const int distance = dx * dx + dy * dy;
            if (distance <= 64) c.set(x, y, distance <= 16 ? kWhite : rgb(170, 170, 170));
        }
    }
    return c;
}

/// The game's drop list panel: a dark plate inside a green edge, 140 x 300.
Canvas dropDownPanel() {
    constexpr int kWidth = 140;
    constexpr int kHeight = 300;
    Canvas c(kWidth, kHeight);
    c.fill(0, 0, kWidth, kHeight, rgb(60, 248, 0));
    c.fill(1, 1, kWidth - 1, kHeight - 1, rgb(30, 60, 20));
    c.fill(2, 2, kWidth - 2, kHeight - 2, rgb(14, 18, 12));
    return c;
}

/// The player colour swatch: light greys, so that the colour scale of its
/// palette shows the player's colour.
Canvas colourSwatch() {
    // The size of the chooser in the lobby and on the character screen: a
    // smaller picture leaves part of the chooser unpainted.
    constexpr int kWidth = 22;
    constexpr int kHeight = 26;
    Canvas c(kWidth, kHeight);
    c.fill(0, 0, kWidth, kHeight, rgb(150, 150, 150));
    c.fill(1, 1, kWidth - 1, kHeight - 1, kWhite);
    c.fill(2, kHeight - 3, kWidth - 2, kHeight - 2, rgb(200, 200, 200));
    return c;
}

/// The options window's tab strip with the tab of the given number (1..3)
/// lit: three tabs over 0..115, 115..215 and 215..320, a line under the
/// others where the page meets them.
Canvas optionsTabs(int selected) {
    constexpr int kWidth = 320;
    constexpr int kHeight = 56;
    constexpr int kEdges[4] = {0, 115, 215, 320};
    const Color lit = rgb(200, 230, 120);
    Canvas c(kWidth, kHeight);
    c.fill(0, 0, kWidth, kHeight, kClear);
    for (int tab = 1; tab <= 3; ++tab) {
        const int left = kEdges[tab - 1] + 2;
        const int right = kEdges[tab] - 2;
        const bool on = tab == selected;
        c.fill(left, 6, right, kHeight, on ? lit : rgb(90, 100, 70));
        c.fill(left + 2, 8, right - 2, kHeight, on ? rgb(70, 90, 40) : rgb(30, 36, 24));
        if (!on) c.fill(kEdges[tab - 1], kHeight - 2, kEdges[tab], kHeight, lit);
    }
    return c;
}

// ---- The options window's pictures ----------------------------------------------------------

const Color kOptionsPlate = rgb(24, 28, 20);
const Color kOptionsEdge = rgb(200, 230, 120);
const Color kOptionsWell = rgb(10, 12, 8);

/// A framed rectangle: the edge colour one pixel wide around the fill.
void framedPanel(Canvas& c, int left, int top, int right, int bottom, Color fill) {
    c.fill(left, top, right, bottom, rgb(90, 100, 70));
    c.fill(left + 1, top + 1, right - 1, bottom - 1, fill);
}

/// The strip above the pages: the tabs sit on its left, the page title on its right.
Canvas optionsTop() {
    Canvas c(800, 57);
    c.fill(0, 0, 800, 57, rgb(16, 18, 14));
    framedPanel(c, 396, 4, 796, 53, rgb(34, 40, 28));
    c.fill(0, 55, 800, 57, kOptionsEdge);
    return c;
}

/// The strip below the pages with a well under each of the two big buttons.
Canvas optionsBottom() {
    Canvas c(800, 60);
    c.fill(0, 0, 800, 60, rgb(16, 18, 14));
    c.fill(0, 0, 800, 2, kOptionsEdge);
    framedPanel(c, 287, 2, 525, 49, kOptionsWell);
    framedPanel(c, 537, 2, 775, 49, kOptionsWell);
    return c;
}

/// The places of a page's controls, in page coordinates (left, top, right, bottom).
struct PagePlace {
    int left, top, right, bottom;
};

/// A page under the tabs, 800 x 483: a plate with a lighter panel behind each
/// control and a dark well under the default button.
Canvas optionsPage(const std::vector<PagePlace>& panels, Color panel) {
    Canvas c(800, 483);
    c.fill(0, 0, 800, 483, kOptionsEdge);
    c.fill(0, 0, 800, 481, kOptionsPlate);
    for (int y = 6; y < 481; y += 6) c.fill(0, y, 800, y + 1, rgb(28, 32, 24));
    for (const PagePlace& p : panels) framedPanel(c, p.left, p.top, p.right, p.bottom, panel);
    framedPanel(c, 27, 445, 183, 474, kOptionsWell);
    return c;
}

/// The heading band and the well of a page's list (modes or providers).
std::vector<PagePlace> listPanels() { return {{55, 8, 450, 32}, {52, 65, 403, 180}}; }

Canvas gameOptionsPage() {
    // The eight knobs, each 245 x 105 at its corner's x + 50.
    const int corners[8][2] = {{355, 50}, {355, 150}, {25, 50},  {355, 250},
                               {25, 150}, {25, 250},  {25, 350}, {355, 350}};
    std::vector<PagePlace> panels;
    for (const auto& corner : corners) panels.push_back({corner[0] + 50, corner[1], corner[0] + 295, corner[1] + 105});
    return optionsPage(panels, rgb(48, 72, 28));
}

Canvas displayOptionsPage() {
    std::vector<PagePlace> panels = listPanels();
    panels.push_back({55, 264, 255, 330});
    panels.push_back({260, 270, 505, 375});
    Canvas c = optionsPage(panels, rgb(32, 52, 96));
    c.fill(53, 66, 402, 179, kOptionsWell);
    return c;
}

/// The lit groove of a volume slider, 402 x 32: opaque where a press counts.
constexpr int kGrooveLeft = 8, kGrooveTop = 8, kGrooveRight = 388, kGrooveBottom = 24;

Canvas soundOptionsPage() {
    std::vector<PagePlace> panels = listPanels();
    for (int top : {204, 261, 319, 376}) panels.push_back({35, top, 450, top + 20});
    panels.push_back({270, 444, 560, 475});
    // The 3D providers' heading and list, right of the devices'.
    panels.push_back({475, 8, 770, 32});
    panels.push_back({472, 65, 773, 180});
    Canvas c = optionsPage(panels, rgb(88, 56, 28));
    c.fill(53, 66, 402, 179, kOptionsWell);
    c.fill(473, 66, 772, 179, kOptionsWell);
    // The grooves the sliders' needles run in.
    for (int top : {224, 281, 339, 396}) {
        framedPanel(c, 30 + kGrooveLeft, top + kGrooveTop, 30 + kGrooveRight, top + kGrooveBottom, kOptionsWell);
        for (int x = 30 + kGrooveLeft + 4; x < 30 + kGrooveRight; x += 37)
            c.fill(x, top + kGrooveTop + 2, x + 1, top + kGrooveBottom - 2, rgb(60, 80, 40));
    }
    return c;
}

Canvas grooveHitPicture() {
    Canvas c(402, 32);
    c.fill(0, 0, 402, 32, kClear);
    for (int x = kGrooveLeft; x < kGrooveRight; ++x) {
        const int light = 80 + (x - kGrooveLeft) * 160 / (kGrooveRight - kGrooveLeft);
        c.fill(x, kGrooveTop, x + 1, kGrooveBottom, rgb(light / 2, light, light / 4));
    }
    return c;
}

/// A volume needle, 5 x 26: its middle column sits two pixels right of where it is drawn.
Canvas volumeNeedle(bool dragged) {
    Canvas c(5, 26);
    c.fill(0, 0, 5, 26, rgb(20, 20, 16));
    c.fill(1, 1, 4, 25, dragged ? rgb(250, 240, 120) : rgb(190, 180, 140));
    c.fill(2, 1, 3, 25, dragged ? kWhite : rgb(230, 220, 180));
    return c;
}

/// A knob turned to the label of the given position: a disc 55 x 45 whose
/// middle (27, 22) is the knob's centre, with a lit line towards the label
/// (0 left, 1 up, 2 right, 3 down to the right).
Canvas optionKnob(int position) {
    constexpr int kWidth = 55, kHeight = 45, kCentreX = 27, kCentreY = 22;
    Canvas c(kWidth, kHeight);
    c.fill(0, 0, kWidth, kHeight, kClear);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - kCentreX, dy = y - kCentreY;
            const int distance = dx * dx + dy * dy;
            if (distance <= 20 * 20) c.set(x, y, rgb(20, 22, 16));
            if (distance <= 18 * 18) c.set(x, y, dx + dy < 0 ? rgb(120, 126, 100) : rgb(80, 86, 66));
            if (distance <= 14 * 14) c.set(x, y, rgb(98, 104, 82));
        }
    }
    const int pointer[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {1, 1}};
    const int dx = pointer[position][0], dy = pointer[position][1];
    const int length = dx != 0 && dy != 0 ? 11 : 15;
    for (int step = 3; step <= length; ++step) {
        const int x = kCentreX + dx * step, y = kCentreY + dy * step;
        c.fill(x - 1, y - 1, x + 2, y + 2, kOptionsEdge);
    }
    return c;
}

void addOptionsPictures(std::vector<Output>& files) {
    files.push_back({"gui/back/options_top.zar", zarBytes(optionsTop())});
    files.push_back({"gui/back/options_bot.zar", zarBytes(optionsBottom())});
    files.push_back({"gui/back/options_game.zar", zarBytes(gameOptionsPage())});
    files.push_back({"gui/back/options_display.zar", zarBytes(displayOptionsPage())});
    files.push_back({"gui/back/options_sound.zar", zarBytes(soundOptionsPage())});
    for (int position = 0; position < 4; ++position)
        files.push_back({"gui/btn/radio" + std::to_string(position + 1) + ".zar", zarBytes(optionKnob(position))});
    files.push_back({"gui/misc/volume_needle.zar", zarBytes(volumeNeedle(false))});
    files.push_back({"gui/misc/volume_drag_needle.zar", zarBytes(volumeNeedle(true))});
    files.push_back({"gui/misc/volume_bright_back.zar", zarBytes(grooveHitPicture())});
}

/// The save and load screens' background, 800 x 600: a plate with a well under
/// the list (64, 72 to 372, 552), one under the preview (457, 58 to 737, 225)
/// and one under the info texts.
Canvas saveLoadBackground() {
    Canvas c(800, 600);
    c.fill(0, 0, 800, 600, kOptionsEdge);
    c.fill(2, 2, 798, 598, kOptionsPlate);
    for (int y = 6; y < 598; y += 6) c.fill(2, y, 798, y + 1, rgb(28, 32, 24));
    framedPanel(c, 60, 30, 304, 64, rgb(34, 40, 28));
    framedPanel(c, 62, 70, 374, 554, kOptionsWell);
    framedPanel(c, 455, 56, 739, 227, kOptionsWell);
    framedPanel(c, 483, 296, 711, 364, kOptionsWell);
    return c;
}

void addCursors(std::vector<Output>& files) {
    std::string config = "// The game's cursors, written by make_starter_widgets.\r\n";
    for (const CursorLook& look : kCursors) {
        const std::string name = std::string("gui/cursor/game/") + look.file + ".zar";
        files.push_back({name, zarBytes(badgeCursor(look.letter, look.badge))});
        config += std::string(look.key) + " = {Cursor(\"" + name + "\", Point(0, 0))}\r\n";
    }
    for (int i = 0; i < 8; ++i) {
        const std::string name = "gui/cursor/game/scroll" + std::to_string(i) + ".zar";
        files.push_back({name, zarBytes(scrollCursor(kScrollDirections[i][0], kScrollDirections[i][1]))});
        config += "cursor_scroll" + std::to_string(i) + " = {Cursor(\"" + name + "\", Point(7, 7))}\r\n";
    }
    files.push_back({"gui/cursors.cfg", config});
}

constexpr int kMiddleBand = 250;
/// A roller's text runs over its whole picture: the picture holds no band.
constexpr int kNoBand = -1;
/// The title menu's check boxes begin at x 420: its words end left of them.
constexpr int kTitleWordsRight = 420;
constexpr int kScreenWidth = 800;
/// Clear of a network game's end screen: below its title, above its score table (from y 165 on).
constexpr int kEndBand = 100;
constexpr int kBandHeight = 60;

/// An 800 x 600 screen picture: a vertical shade from top to bottom colour,
/// a band across it and its words in the starter font.
struct ScreenLook {
    const char* file;
    const char* words;
    Color top;
    Color bottom;
    Color ink;
    /// The band's top line: the middle of the screen, or above the score
    /// table that a network game's end screen lays over its picture.
    int bandTop = kMiddleBand;
    /// The words are centred left of this x.
    int wordsRight = kScreenWidth;
};

const ScreenLook kScreenLooks[] = {
    {"gui/back/title_screen.jpg", "QEL", rgb(10, 20, 40), rgb(40, 60, 30), rgb(230, 200, 90), kMiddleBand,
     kTitleWordsRight},
    {"gui/back/deathscreen.jpg", "YOUR SQUAD IS DEAD", rgb(40, 0, 0), rgb(5, 0, 0), rgb(220, 40, 30), kEndBand},
    {"gui/back/deathscreen2.jpg", "ALL MEMBERS LOST", rgb(30, 5, 20), rgb(5, 0, 0), rgb(210, 60, 80), kEndBand},
    {"gui/back/failscreenmale.jpg", "HE FAILED", rgb(30, 30, 36), rgb(6, 6, 10), rgb(200, 200, 210), kEndBand},
    {"gui/back/failscreenfemale.jpg", "SHE FAILED", rgb(36, 30, 36), rgb(10, 6, 10), rgb(210, 200, 210), kEndBand},
    {"gui/back/winscreen.jpg", "VICTORY", rgb(10, 40, 10), rgb(60, 50, 10), rgb(250, 230, 120), kEndBand},
    {"gui/back/render1.jpg", "CREDITS", rgb(20, 30, 60), rgb(4, 8, 20), rgb(120, 170, 240), kNoBand},
    {"gui/back/render2.jpg", "QUOTES", rgb(50, 36, 14), rgb(12, 8, 2), rgb(230, 180, 90), kNoBand},
    {"gui/back/trainstation.jpg", "STATION", rgb(36, 36, 44), rgb(60, 44, 24), rgb(200, 190, 170), kNoBand},
    {"gui/back/ratty.jpg", "RAT", rgb(30, 40, 20), rgb(10, 12, 6), rgb(180, 220, 120), kNoBand},
};

int mixChannel(int a, int b, int step, int steps) { return a + (b - a) * step / steps; }

std::string screenPicture(const ScreenLook& look) {
    constexpr int kWidth = kScreenWidth;
    constexpr int kHeight = 600;
    Canvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        c.fill(0, y, kWidth, y + 1,
               rgb(mixChannel(look.top.r, look.bottom.r, y, kHeight), mixChannel(look.top.g, look.bottom.g, y, kHeight),
                   mixChannel(look.top.b, look.bottom.b, y, kHeight)));
    if (look.bandTop == kNoBand) return jpegBytes(c);
    const int top = look.bandTop;
    const int bottom = top + (top == kMiddleBand ? 100 : kBandHeight);
    c.fill(0, top, kWidth, bottom, rgb(look.ink.r / 6, look.ink.g / 6, look.ink.b / 6));
    c.fill(0, top, kWidth, top + 2, look.ink);
    c.fill(0, bottom - 2, kWidth, bottom, look.ink);
    constexpr int kScale = 6;
    const int textWidth = static_cast<int>(std::strlen(look.words)) * 6 * kScale;
    for (int i = 0; look.words[i] != '\0'; ++i)
        c.glyph(look.words[i], (look.wordsRight - textWidth) / 2 + i * 6 * kScale, (top + bottom) / 2 - 7 * kScale / 2,
                kScale, look.ink);
    return jpegBytes(c);
}

std::vector<Output> outputs() {
    std::vector<Output> files;
    for (const ButtonSize& size : kButtonSizes) {
        const std::string folder = std::string("gui/btn/") + size.folder + "/";
        for (int variant = 0; variant < 11; ++variant)
            files.push_back({folder + std::to_string(variant) + ".zar", zarBytes(buttonFace(size, variant))});
        files.push_back({folder + "up.zar", zarBytes(buttonOverlay(size, false))});
        files.push_back({folder + "dn.zar", zarBytes(buttonOverlay(size, true))});
    }
    files.push_back({"gui/font/spin_large.zar", zarBytes(spinnerStrip(14, 20, 2))});
    files.push_back({"gui/font/spin_small.zar", zarBytes(spinnerStrip(8, 11, 1))});
    files.push_back({"gui/misc/slider.zar", zarBytes(sliderKnob())});
    files.push_back({"gui/btn/check_up.zar", zarBytes(checkBox(false))});
    files.push_back({"gui/btn/check_dn.zar", zarBytes(checkBox(true))});
    addCursors(files);
    for (int n = 1; n <= 7; ++n) files.push_back({"gui/wait/wait" + std::to_string(n) + ".jpg", waitPicture(n)});
    files.push_back({"gui/back/error.zar", zarBytes(boxBackground(402, 174, rgb(252, 156, 72)))});
    files.push_back({"gui/back/input_single.zar", zarBytes(inputBackground())});
    for (const ScreenLook& look : kScreenLooks) files.push_back({look.file, screenPicture(look)});
    files.push_back({"gui/back/player_list.zar", zarBytes(playerListPanel())});
    files.push_back({"gui/back/game_bar_long.zar", zarBytes(gameBarPanel())});
    files.push_back({"gui/misc/ap_dot_front.zar", zarBytes(markerDot())});
    files.push_back({"gui/misc/drop_down.zar", zarBytes(dropDownPanel())});
    files.push_back({"gui/misc/multiplayer_color.zar", zarBytes(colourSwatch())});
    for (int tab = 1; tab <= 3; ++tab)
        files.push_back({"gui/btn/optionstab" + std::to_string(tab) + ".zar", zarBytes(optionsTabs(tab))});
    addOptionsPictures(files);
    files.push_back({"gui/back/saveload.zar", zarBytes(saveLoadBackground())});
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, outputs, " (run make_starter_widgets on the data folder)");
}
