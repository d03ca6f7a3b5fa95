// Writes the pictures of the speech window gui/back/speech (904 x 130: the
// portrait's frame, the text well and the button column), the tutor pop-up
// gui/back/tutor (408 x 470: the text well and the done button's ledge) and
// the barter table gui/back/barter (420 x 292, clear but for the two offer
// wells and the button ledge, as it lies over both halves of the screen),
// the skill chooser gui/back/talvorn (180 x 440) with its skill buttons
// gui/btn/skill_up/_dn (90 x 30), and the chat bar gui/back/chat_bar
// (800 x 40: the label's plate and the line's well).
// With --check, compares the files already in the folder with what it would
// write.
//
//   make_trade_art <data folder>          writes the files
//   make_trade_art --check <data folder>  exit 0 when they are current
#include <string>
#include <vector>

#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"

namespace {

using starter::rgb;
using starter::zarBytes;
using Canvas = starter::ColourCanvas;
using starter::console::kEdge;
using starter::console::kPlate;
using starter::console::plate;
using starter::console::well;

/// A plate drawn into a larger canvas: the plate colour inside a light frame.
void inset(Canvas& c, int left, int top, int right, int bottom) {
    c.fill(left, top, right, bottom, kEdge);
    c.fill(left + 2, top + 2, right - 2, bottom - 2, kPlate);
}

Canvas speechBackground() {
    Canvas c = plate(904, 130);
    well(c, 141, 8, 224, 116);  // the portrait
    well(c, 276, 16, 750, 122);
    well(c, 774, 20, 900, 108);  // the buttons
    return c;
}

Canvas tutorBackground() {
    Canvas c = plate(408, 470);
    well(c, 40, 33, 368, 311);
    well(c, 210, 422, 330, 458);
    return c;
}

Canvas barterBackground() {
    Canvas c(420, 292, rgb(0, 0, 0, 0));
    inset(c, 12, 22, 128, 228);
    inset(c, 292, 22, 408, 228);
    well(c, 18, 28, 122, 222);
    well(c, 298, 28, 402, 222);
    inset(c, 24, 248, 384, 286);
    return c;
}

Canvas skillChooserBackground() {
    Canvas c = plate(180, 440);
    well(c, 40, 30, 160, 62);  // the title
    for (int row = 0; row < 8; ++row) well(c, 108, 88 + 38 * row, 164, 116 + 38 * row);
    return c;
}

Canvas skillButton(bool down) {
    Canvas c(90, 30, kEdge);
    c.fill(2, 2, 88, 28, down ? rgb(60, 70, 40) : kPlate);
    if (!down) c.fill(2, 26, 88, 28, rgb(110, 130, 70));
    return c;
}

Canvas chatBarBackground() {
    Canvas c = plate(800, 40);
    inset(c, 8, 6, 132, 36);
    well(c, 240, 9, 790, 29);
    return c;
}

std::vector<starter::Output> makeTradeArt() {
    return {
        {"gui/back/speech.zar", zarBytes(speechBackground())},
        {"gui/back/tutor.zar", zarBytes(tutorBackground())},
        {"gui/back/barter.zar", zarBytes(barterBackground())},
        {"gui/back/talvorn.zar", zarBytes(skillChooserBackground())},
        {"gui/btn/skill_up.zar", zarBytes(skillButton(false))},
        {"gui/btn/skill_dn.zar", zarBytes(skillButton(true))},
        {"gui/back/chat_bar.zar", zarBytes(chatBarBackground())},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, makeTradeArt, "; run make_trade_art <data folder>");
}
