// Writes the pictures of the equipment screens and the number keypad: the
// squad equipment screen's background gui/back/lequip (400 x 472: wells for
// the inventory list, the read-out panel and the armour cell), the keypad's
// background gui/back/multi-take (310 x 245) and its round buttons
// gui/btn/roundsm_up/_dn (digits) and gui/btn/roundlg_up/_dn (clear, all),
// the loot and steal windows' background gui/back/rloot (400 x 472: the
// target's picture, its list and the take-all button) and the quartermaster
// screen's gui/back/equip (800 x 600: the character's half, the stock's half).
// With --check, compares the files already in the folder with what it would
// write.
//
//   make_equip_art <data folder>          writes the files
//   make_equip_art --check <data folder>  exit 0 when they are current
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/generators/gui/ColourCanvas.h"
#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace {

using starter::rgb;
using starter::zarBytes;
using Canvas = starter::ColourCanvas;

const Color kClear = rgb(0, 0, 0, 0);
const Color kBlack = rgb(0, 0, 0);
using starter::console::plate;
using starter::console::well;
const Color kKeyFace = rgb(60, 70, 52);
const Color kKeyPressed = rgb(36, 42, 30);
const Color kKeyRim = rgb(150, 170, 110);

/// The squad screen: the inventory list on the left, the read-out panel and
/// the armour cell on the right.
Canvas equipmentBackground() {
    Canvas c = plate(400, 472);
    well(c, 5, 12, 189, 460);
    well(c, 214, 30, 368, 271);
    well(c, 222, 337, 360, 398);
    return c;
}

/// The loot and steal windows: the target's picture on the left, its list on the right.
Canvas lootBackground() {
    Canvas c = plate(400, 472);
    well(c, 29, 33, 173, 167);
    well(c, 208, 12, 394, 460);
    return c;
}

/// The quartermaster: portrait, hand and armour cells and inventory on the
/// left; the item read-out and the stock list on the right.
Canvas quartermasterBackground() {
    Canvas c = plate(800, 600);
    well(c, 60, 34, 141, 140);
    well(c, 29, 178, 167, 239);
    well(c, 29, 284, 167, 345);
    well(c, 29, 382, 167, 443);
    well(c, 213, 12, 399, 460);
    well(c, 429, 33, 583, 273);
    well(c, 608, 12, 794, 460);
    return c;
}

/// The keypad: the title, the item, the number display.
Canvas keypadBackground() {
    Canvas c = plate(310, 245);
    well(c, 74, 7, 248, 38);
    well(c, 17, 42, 160, 119);
    well(c, 215, 42, 300, 72);
    return c;
}

/// A round key (an ellipse filling the picture) with a rim.
Canvas roundKey(int width, int height, bool pressed) {
    Canvas c(width, height, kClear);
    c.ellipse(width / 2, height / 2, width / 2 - 1, height / 2 - 1, kKeyRim);
    c.ellipse(width / 2, height / 2, width / 2 - 3, height / 2 - 3, pressed ? kKeyPressed : kKeyFace);
    return c;
}

std::vector<starter::Output> makeEquipArt() {
    return {
        {"gui/back/lequip.zar", zarBytes(equipmentBackground())},
        {"gui/back/multi-take.zar", zarBytes(keypadBackground())},
        {"gui/back/rloot.zar", zarBytes(lootBackground())},
        {"gui/back/equip.zar", zarBytes(quartermasterBackground())},
        {"gui/btn/roundsm_up.zar", zarBytes(roundKey(32, 28, false))},
        {"gui/btn/roundsm_dn.zar", zarBytes(roundKey(32, 28, true))},
        {"gui/btn/roundlg_up.zar", zarBytes(roundKey(66, 24, false))},
        {"gui/btn/roundlg_dn.zar", zarBytes(roundKey(66, 24, true))},
    };
}

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, makeEquipArt, "; run make_equip_art <data folder>");
}
