// Writes the end screens' music: three tracks of a few seconds under
// music/battle/, where the music stream looks for them. They keep the names
// the end screens ask for; the player recognises WAV data by its content.
//
//   make_end_music <data folder>          writes <data folder>/music/battle/MX_END_*.MP3
//   make_end_music --check <data folder>  exit 0 when they are current
#include <vector>

#include "SoundShapes.h"

using soundshapes::SoundShape;

int main(int argc, char** argv) {
    const std::vector<SoundShape> tracks = {
        // Death: a long fall into the low register.
        {"MX_END_DTH.MP3", 330, 82, 3000, 0.40, 0.10, 61},
        // Failure: a short sinking phrase.
        {"MX_END_INC.MP3", 440, 294, 2500, 0.40, 0.05, 67},
        // Victory: a rising call.
        {"MX_END_VCT.MP3", 392, 784, 2500, 0.40, 0.0, 71},
    };
    return soundshapes::generateSounds(argc, argv, "make_end_music", tracks, "music/battle");
}
