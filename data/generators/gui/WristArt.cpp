// Writes the wrist computer's and the game view's small pictures: the wrist
// computer's face gui/back/kavdex (800 x 472: the screen well over the page
// and map area, the marker text strip, the panel behind the page buttons),
// the map markers gui/misc/kmap/small, medium, large and their selected
// variants (light rings the game tints by marker kind) and the north arrow,
// the status icons' box gui/back/warningbox and the pause window
// gui/back/pause.
//
//   make_wrist_art <data folder>          writes the files
//   make_wrist_art --check <data folder>  exit 0 when they are current
#include <string>
#include <vector>

#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"

namespace {

using starter::rgb;
using starter::zarBytes;
using Canvas = starter::ColourCanvas;
using starter::console::plate;
using starter::console::well;

const Color kClearPixel = rgb(0, 0, 0, 0);
const Color kMarkerInk = rgb(235, 235, 235);
const Color kWarningFace = rgb(44, 18, 14);
const Color kWarningEdge = rgb(170, 90, 60);

/// The face: the screen well the pages and the map share, the marker text
/// strip below it, apart and as wide, and the panel of page buttons on the
/// left, wide enough for their medium faces with a margin all round.
Canvas wristFace() {
    Canvas c = plate(800, 472);
    well(c, 248, 58, 762, 392);
    well(c, 248, 396, 762, 444);
    well(c, 12, 306, 178, 466);
    c.disc(68, 150, 48, rgb(60, 70, 52));
    c.disc(68, 150, 40, rgb(18, 22, 14));
    return c;
}

/// A ring of the given half size; the selected one is doubled and has a centre dot.
Canvas markerRing(int half, bool selected) {
    const int size = half * 2;
    Canvas c(size, size, kClearPixel);
    const int thickness = selected ? 4 : 2;
    c.disc(half, half, half - 1, kMarkerInk);
    c.disc(half, half, half - 1 - thickness, kClearPixel);
    if (selected) c.disc(half, half, half / 4 + 1, kMarkerInk);
    return c;
}

/// An arrow pointing up with an N below it.
Canvas northArrow() {
    Canvas c(24, 40, kClearPixel);
    c.stroke(12, 2, 3, 18, 2, kMarkerInk);
    c.stroke(12, 2, 21, 18, 2, kMarkerInk);
    c.stroke(12, 2, 12, 22, 2, kMarkerInk);
    c.glyph('N', 8, 26, 1, kMarkerInk);
    return c;
}

Canvas warningBox() {
    Canvas c(100, 20, kWarningFace);
    c.frame(kWarningEdge, kWarningEdge);
    return c;
}

Canvas pausePanel() {
    Canvas c = plate(300, 90);
    well(c, 10, 8, 290, 80);
    return c;
}

std::vector<starter::Output> makeWristArt() {
    return {
        {"gui/back/kavdex.zar", zarBytes(wristFace())},
        {"gui/back/warningbox.zar", zarBytes(warningBox())},
        {"gui/back/pause.zar", zarBytes(pausePanel())},
        {"gui/misc/kmap/small.zar", zarBytes(markerRing(10, false))},
        {"gui/misc/kmap/smalls.zar", zarBytes(markerRing(10, true))},
        {"gui/misc/kmap/medium.zar", zarBytes(markerRing(20, false))},
        {"gui/misc/kmap/mediums.zar", zarBytes(markerRing(20, true))},
        {"gui/misc/kmap/large.zar", zarBytes(markerRing(30, false))},
        {"gui/misc/kmap/larges.zar", zarBytes(markerRing(30, true))},
        {"gui/misc/kmap/north.zar", zarBytes(northArrow())},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, makeWristArt, "; run make_wrist_art <data folder>");
}
