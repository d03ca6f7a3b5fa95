// Writes the starter door sounds: the default door set (open, close, destroy)
// and the lock sounds, as 16-bit mono PCM WAVs under sound/game/. With
// --check, compares the files already in the folder with what it would write
// and fails when any differs or is missing.
//
//   make_door_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_door_sounds --check <data folder>  exit 0 when they are current
#include <vector>

#include "SoundShapes.h"

using soundshapes::SoundShape;

int main(int argc, char** argv) {
    const std::vector<SoundShape> shapes = {
        // A heavy leaf sliding: low rumbling glides.
        {"doorMetalOpen.wav", 180, 260, 450, 0.45, 0.35, 31},
        {"doorMetalClose.wav", 260, 140, 400, 0.45, 0.35, 37},
        {"doorMetalDestroy.wav", 120, 60, 700, 0.55, 0.80, 41},
        // Locks: short clicks and rattles.
        {"lockRattle.wav", 900, 700, 180, 0.35, 0.60, 43},
        {"lockUnlocked.wav", 1200, 1500, 90, 0.35, 0.20, 47},
        {"lockPick.wav", 1600, 1300, 140, 0.30, 0.50, 53},
        {"lockElectronicPick.wav", 1800, 2400, 160, 0.30, 0.10, 59},
    };
    return soundshapes::generateSounds(argc, argv, "make_door_sounds", shapes);
}
