// Writes seed inputs for fuzz_soundsniff into the folder given: PCM WAVs,
// an IMA ADPCM WAV (and one whose data chunk claims nearly 4 GiB), bare mp3
// streams with and without a tag and of the lowest bit rate, and truncated copies.
#include <string>

#include "fuzz/SeedWriter.h"
#include "tests/support/SoundFiles.h"

namespace {

bool writeAll(const std::string& folder) {
    const std::string stereo = testsupport::pcmWav(2, 22050, 64);
    const std::string adpcm = testsupport::imaAdpcmWav(22050, 1);
    const std::string mp3 = testsupport::silentMp3(3, false, true);
    return seedwriter::writeSeeds(folder, {{"pcm_stereo", stereo},
                                           {"pcm_mono", testsupport::pcmWav(1, 8000, 32)},
                                           {"ima_adpcm", adpcm},
                                           {"adpcm_huge_claim", testsupport::imaAdpcmWav(22050, 1, 0xF0000000u)},
                                           {"mp3_low_rate", testsupport::lowRateMp3(40)},
                                           {"mp3_mono", testsupport::silentMp3(4, true)},
                                           {"mp3_tagged", mp3},
                                           {"pcm_truncated", stereo.substr(0, 50)},
                                           {"adpcm_truncated", adpcm.substr(0, 100)},
                                           {"mp3_truncated", mp3.substr(0, 300)}});
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
