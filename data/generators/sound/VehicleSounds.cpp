// Writes the starter vehicle sounds: the tank's engine set (start, stop,
// idle and drive loops, gear changes, skid and wreck sounds), the tread loops
// per surface, the crash sounds per material and the two wreck overlays, as
// 16-bit mono PCM WAVs under sound/game/. With --check, compares the files
// already in the folder with what it would write and fails when any differs
// or is missing.
//
//   make_vehicle_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_vehicle_sounds --check <data folder>  exit 0 when they are current
#include <vector>

#include "SoundShapes.h"

using soundshapes::SoundShape;

int main(int argc, char** argv) {
    const std::vector<SoundShape> shapes = {
        // The tank's engine: a rumble that starts, idles, drives and dies down.
        {"Tank_On.wav", 40, 90, 500, 0.45, 0.40, 101},
        {"Tank_Off.wav", 90, 35, 500, 0.45, 0.40, 103},
        {"Tank_Idle.wav", 55, 55, 400, 0.35, 0.45, 107},
        {"Tank_Move.wav", 80, 80, 400, 0.40, 0.50, 109},
        {"Tank_Reverse.wav", 70, 70, 400, 0.40, 0.50, 113},
        {"Tank_ShiftIn.wav", 60, 120, 250, 0.40, 0.35, 127},
        {"Tank_ShiftOut.wav", 120, 60, 250, 0.40, 0.35, 131},
        {"Tank_Revup.wav", 50, 110, 250, 0.40, 0.35, 137},
        {"Tank_Revdown.wav", 110, 50, 250, 0.40, 0.35, 139},
        {"Tank_TireSkid.wav", 900, 700, 200, 0.30, 0.85, 149},
        {"Tank_Death1.wav", 150, 40, 600, 0.50, 0.70, 151},
        {"Tank_Death3.wav", 90, 30, 700, 0.60, 0.90, 157},
        // Treads on each surface.
        {"VehTreadLp_Gravel.wav", 200, 200, 300, 0.25, 0.90, 163},
        {"VehTreadLp_Metal.wav", 420, 420, 300, 0.25, 0.55, 167},
        {"VehTreadLp_Wood.wav", 260, 260, 300, 0.25, 0.65, 173},
        {"VehTreadLp_Snow.wav", 150, 150, 300, 0.20, 0.95, 179},
        // Crashes into each kind of obstacle.
        {"VehHitWall1.wav", 120, 60, 300, 0.50, 0.75, 181},
        {"VehHitJunk1.wav", 300, 150, 250, 0.45, 0.80, 191},
        {"VehHitMetal1.wav", 650, 400, 300, 0.45, 0.45, 193},
        {"VehHitWood1.wav", 240, 160, 250, 0.45, 0.60, 197},
        {"VehHitHuman1.wav", 180, 120, 200, 0.40, 0.50, 199},
        {"VehHitCritter1.wav", 320, 200, 200, 0.40, 0.50, 211},
        // What a wreck adds: a blast, or an electric crackle.
        {"OvrLyRBTExplode.wav", 80, 25, 700, 0.60, 0.95, 223},
        {"OvrLyRBTElectrify.wav", 1800, 1200, 500, 0.35, 0.70, 227},
    };
    return soundshapes::generateSounds(argc, argv, "make_vehicle_sounds", shapes);
}
