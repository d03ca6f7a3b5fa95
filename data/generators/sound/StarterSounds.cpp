// Writes the starter interface sounds: short tones as 16-bit mono PCM WAVs
// under sound/game/. With --check, compares the files already in the folder
// with what it would write and fails when any differs or is missing.
//
//   make_starter_sounds <data folder>          writes <data folder>/sound/game/*.wav
//   make_starter_sounds --check <data folder>  exit 0 when they are current
#include <vector>

#include "SoundShapes.h"

using soundshapes::SoundShape;

int main(int argc, char** argv) {
    // Pure tones; then the options window's knob and tabs, and the game bar's.
    const std::vector<SoundShape> tones = {
        {"BUTN_BigRed.wav", 520, 390, 120, 0.45},
        {"BUTN_InGame2.wav", 700, 700, 70, 0.35},
        {"BUTN_SmallRed.wav", 880, 660, 90, 0.40},
        {"BUTN_Number.wav", 990, 990, 50, 0.30},
        {"BUTN_Text.wav", 1320, 1320, 35, 0.25},
        {"BUTN_PullDown.wav", 600, 900, 80, 0.30},
        {"guiTabPress.wav", 760, 640, 60, 0.30},
        {"endTurn.wav", 660, 330, 300, 0.40},
        {"yourTurn.wav", 440, 880, 300, 0.40},
        {"levelup.wav", 523, 1046, 450, 0.40},
        {"BUTN_Slider.wav", 1100, 1000, 30, 0.25},
        {"BUTN_CheckBox.wav", 820, 1040, 45, 0.30},
        {"Butn_OptionKnob.wav", 420, 380, 40, 0.35},
        {"BUTN_Tab.wav", 700, 560, 55, 0.30},
        // The game bar's map and list boxes, portraits and tabs, and hands.
        {"BUTN_InGameMap.wav", 620, 820, 60, 0.30},
        {"BUTN_TextLog.wav", 820, 620, 60, 0.30},
        {"BUTN_Character.wav", 480, 560, 50, 0.30},
        {"BUTN_ItemSwitch.wav", 540, 440, 60, 0.30},
        // The recruit screens' hire and dismiss arrows.
        {"BUTN_Arrow.wav", 900, 1100, 40, 0.30},
        // The skill chooser's skills.
        {"BUTN_Skill.wav", 760, 960, 55, 0.30},
    };
    return soundshapes::generateSounds(argc, argv, "make_starter_sounds", tones);
}
