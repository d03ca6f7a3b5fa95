// Writes the multiplayer entry screen's pictures: its background
// gui/back/multi (800 x 480: wells under the name box, the address box and
// the list of games), the host dialog's gui/back/createServer (330 x 320:
// wells under its three boxes), and the two marks of a row of the list,
// gui/misc/lock (a padlock) and gui/misc/running (a white arrow the list
// tints through the palette's colour scale).
// With --check, compares the files already in the folder with what it would
// write.
//
//   make_multi_art <data folder>          writes the files
//   make_multi_art --check <data folder>  exit 0 when they are current
#include <string>
#include <vector>

#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"

namespace {

using starter::rgb;
using starter::zarBytes;
using starter::console::plate;
using starter::console::well;
using Canvas = starter::ColourCanvas;

const Color kMarkClear = rgb(0, 0, 0, 0);

Canvas entryBackground() {
    Canvas c = plate(800, 480);
    well(c, 23, 97, 317, 122);
    well(c, 573, 382, 757, 400);
    well(c, 390, 112, 764, 341);
    return c;
}

Canvas hostBackground() {
    Canvas c = plate(330, 320);
    well(c, 26, 96, 300, 114);
    well(c, 26, 169, 300, 187);
    well(c, 26, 242, 300, 260);
    return c;
}

Canvas lockMark() {
    Canvas c(14, 18, kMarkClear);
    const Color metal = rgb(210, 190, 90);
    // The shackle above a solid body with a keyhole.
    c.fill(3, 1, 11, 3, metal);
    c.fill(3, 1, 5, 9, metal);
    c.fill(9, 1, 11, 9, metal);
    c.fill(1, 8, 13, 17, metal);
    c.fill(6, 11, 8, 15, rgb(40, 30, 10));
    return c;
}

Canvas runningMark() {
    Canvas c(9, 20, kMarkClear);
    // White, so that the colour scale alone gives the row's colour.
    for (int x = 0; x < 8; ++x) c.fill(x, 2 + x, x + 1, 18 - x, rgb(255, 255, 255));
    return c;
}

std::vector<starter::Output> makeMultiArt() {
    return {
        {"gui/back/multi.zar", zarBytes(entryBackground())},
        {"gui/back/createServer.zar", zarBytes(hostBackground())},
        {"gui/misc/lock.zar", zarBytes(lockMark())},
        {"gui/misc/running.zar", zarBytes(runningMark())},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, makeMultiArt, "; run make_multi_art <data folder>");
}
