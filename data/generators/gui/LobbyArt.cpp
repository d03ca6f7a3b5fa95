// Writes the lobby's pictures: its background gui/back/game_setup (800 x 600:
// wells under the player list, the description, the chat log and the chat
// line), the panel gui/back/game_setup_panel that covers the choices while a
// player waits (440 x 70), the ready box's faces gui/btn/ready_up and
// gui/btn/ready_dn (32 x 32), the plate behind the ready label
// gui/btn/ready_txt (240 x 40), the row's tick gui/misc/check, white so
// that the palette's colour scale alone gives the player's colour, and the
// host's rules window gui/back/server_options (800 x 600: a panel behind
// each knob, wells under the two lists and a strip under the buttons).
// With --check, compares the files already in the folder with what it would
// write.
//
//   make_lobby_art <data folder>          writes the files
//   make_lobby_art --check <data folder>  exit 0 when they are current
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

const Color kLobbyClear = rgb(0, 0, 0, 0);

Canvas lobbyBackground() {
    Canvas c = plate(800, 600);
    well(c, 34, 185, 408, 409);   // the players
    well(c, 509, 94, 747, 298);   // the description
    well(c, 28, 498, 417, 587);   // the chat log
    well(c, 141, 448, 408, 467);  // the chat line
    return c;
}

const Color kKnobPanel = rgb(48, 72, 28);

Canvas serverOptionsBackground() {
    Canvas c = plate(800, 600);
    // The four knobs, each 245 x 105 from its corner's x + 50.
    for (int top : {90, 200, 310, 420}) {
        c.fill(30, top, 275, top + 105, starter::console::kEdge);
        c.fill(32, top + 2, 273, top + 103, kKnobPanel);
    }
    well(c, 336, 122, 444, 144);  // the squad points
    well(c, 336, 172, 484, 194);  // the time of day, as wide as its list
    c.fill(2, 30, 798, 31, starter::console::kWellEdge);
    c.fill(2, 56, 798, 57, starter::console::kWellEdge);
    well(c, 80, 546, 720, 590);  // the buttons
    return c;
}

Canvas waitingPanel() {
    Canvas c = plate(440, 70);
    c.frame(starter::console::kEdge, starter::console::kWellEdge);
    return c;
}

Canvas readyFace(bool ticked) {
    Canvas c(32, 32, starter::console::kWell);
    c.frame(starter::console::kEdge, starter::console::kWellEdge);
    if (ticked) c.stroke(7, 16, 13, 24, 3, rgb(120, 240, 60));
    if (ticked) c.stroke(13, 24, 25, 8, 3, rgb(120, 240, 60));
    return c;
}

Canvas readyPlate() {
    Canvas c = plate(240, 40);
    c.frame(starter::console::kEdge, starter::console::kWellEdge);
    return c;
}

Canvas rowTick() {
    Canvas c(10, 18, kLobbyClear);
    c.stroke(1, 10, 4, 15, 2, rgb(255, 255, 255));
    c.stroke(4, 15, 9, 3, 2, rgb(255, 255, 255));
    return c;
}

std::vector<starter::Output> makeLobbyArt() {
    return {
        {"gui/back/game_setup.zar", zarBytes(lobbyBackground())},
        {"gui/back/game_setup_panel.zar", zarBytes(waitingPanel())},
        {"gui/btn/ready_up.zar", zarBytes(readyFace(false))},
        {"gui/btn/ready_dn.zar", zarBytes(readyFace(true))},
        {"gui/btn/ready_txt.zar", zarBytes(readyPlate())},
        {"gui/misc/check.zar", zarBytes(rowTick())},
        {"gui/back/server_options.zar", zarBytes(serverOptionsBackground())},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, makeLobbyArt, "; run make_lobby_art <data folder>");
}
