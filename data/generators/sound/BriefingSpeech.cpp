// Writes the outpost mission's briefing speech beside its text table,
// missions/outpost_speech_BRIEF.mp3: a second of silent MPEG-1 layer III
// frames (mono, 44.1 kHz, 128 kbit/s), so that the briefing's voice plays
// through the same path as a real recording would.
//
//   make_briefing_speech <data folder>          writes the file
//   make_briefing_speech --check <data folder>  exit 0 when it is current
#include <string>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"

namespace {

/// Frame header: sync, MPEG-1, layer III, no CRC; 128 kbit/s, 44.1 kHz, no
/// padding; mono. The zero side information and main data decode as silence.
constexpr unsigned char kFrameHeader[4] = {0xFF, 0xFB, 0x90, 0xC4};
/// 144 × 128000 / 44100 bytes, rounded down.
constexpr std::size_t kFrameBytes = 417;
/// 1152 samples each: just over a second.
constexpr int kFrames = 39;

std::string silentFrames() {
    std::string bytes;
    for (int frame = 0; frame < kFrames; ++frame) {
        bytes.append(reinterpret_cast<const char*>(kFrameHeader), sizeof kFrameHeader);
        bytes.append(kFrameBytes - sizeof kFrameHeader, '\0');
    }
    return bytes;
}

std::vector<starter::Output> briefingSpeech() { return {{"missions/outpost_speech_BRIEF.mp3", silentFrames()}}; }

}  // namespace

int main(int argc, char** argv) {
    return starter::writeOrCheckOutputs(argc, argv, briefingSpeech, "; run make_briefing_speech <data folder>");
}
