// Writes the starter actor sounds as 16-bit mono PCM WAVs under sound/game/:
// the footsteps of an unarmoured human on plain ground, the hit and death
// voices of the first male human voice, and the body fall of an unarmoured
// human. Steps are short bursts of noise, voices gliding tones. With --check,
// compares the files already in the folder with what it would write and
// fails when any differs or is missing.
//
//   make_actor_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_actor_sounds --check <data folder>  exit 0 when they are current
#include <cstdint>
#include <string>
#include <vector>

#include "SoundShapes.h"

namespace {

using soundshapes::SoundShape;

std::vector<SoundShape> shapes() {
    std::vector<SoundShape> list;
    for (int n = 1; n <= 4; ++n) {
        list.push_back({"StandNormalGravel" + std::to_string(n) + ".wav", 90.0 + 15 * n, 60.0, 90, 0.40, 0.8,
                        static_cast<std::uint32_t>(11 * n)});
    }
    for (int n = 1; n <= 5; ++n) {
        list.push_back({"NormalM1Hit" + std::to_string(n) + ".wav", 240.0 + 20 * n, 170.0, 220, 0.40, 0.15,
                        static_cast<std::uint32_t>(23 * n)});
    }
    for (int n = 1; n <= 3; ++n) {
        list.push_back({"NormalM1Death" + std::to_string(n) + ".wav", 260.0 + 15 * n, 90.0, 700, 0.40, 0.10,
                        static_cast<std::uint32_t>(37 * n)});
    }
    for (int n = 1; n <= 2; ++n) {
        list.push_back({"bfall_Normal_Cloth" + std::to_string(n) + ".wav", 70.0 + 10 * n, 40.0, 260, 0.45, 0.7,
                        static_cast<std::uint32_t>(41 * n)});
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) { return soundshapes::generateSounds(argc, argv, "make_actor_sounds", shapes()); }
