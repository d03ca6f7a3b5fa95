// Writes the starter machine sounds: the wall lever's switch set, the access
// terminal's chimes and the power node's hum, repair and knock-out sounds,
// as 16-bit mono PCM WAVs under sound/game/. With --check, compares the
// files already in the folder with what it would write and fails when any
// differs or is missing.
//
//   make_machine_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_machine_sounds --check <data folder>  exit 0 when they are current
#include <vector>

#include "SoundShapes.h"

using soundshapes::SoundShape;

int main(int argc, char** argv) {
    const std::vector<SoundShape> shapes = {
        // A heavy lever: a clunk up, a clunk down.
        {"switchLeverOpen.wav", 300, 520, 160, 0.40, 0.45, 61},
        {"switchLeverClose.wav", 520, 280, 160, 0.40, 0.45, 67},
        // An access terminal: a rising chime, a falling buzz.
        {"terminalAccessGranted.wav", 880, 1320, 220, 0.35, 0.05, 71},
        {"terminalAccessDenied.wav", 330, 220, 260, 0.35, 0.25, 73},
        // The power node: a low hum (looped), the repair whirr, two knock-outs.
        {"rbtPowerNodesDefault.wav", 110, 110, 500, 0.30, 0.15, 79},
        {"rbtPowerNodesRepair.wav", 400, 900, 350, 0.30, 0.30, 83},
        {"rbtpowernodesDeath1.wav", 240, 60, 450, 0.50, 0.70, 89},
        {"rbtpowernodesDeath2.wav", 180, 50, 500, 0.45, 0.40, 97},
    };
    return soundshapes::generateSounds(argc, argv, "make_machine_sounds", shapes);
}
