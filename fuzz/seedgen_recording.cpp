// Writes seed inputs for fuzz_recording into the folder given: a recording
// with setup blocks and frames (commands, data blocks, a checksum request),
// an empty one, and damaged copies (a cut body, a wrong tag, version 1, a
// frame count beyond the body).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stream/BOStream.h"
#include "fuzz/FuzzStream.h"
#include "fuzz/SeedWriter.h"
#include "game/net/Recording.h"

using seedwriter::Seed;

namespace {

std::string bytesOf(const Recording& recording) {
    return fuzzinput::bytesOf([&](BOStream& out) { recording.write(out); });
}

/// The header and a compressed body of the given bytes.
std::string withBody(const std::vector<std::uint8_t>& body) {
    return fuzzinput::headedPackedBody("<recording>\0" "2", 14, body);
}

bool writeAll(const std::string& folder) {
    Recording recording;
    const std::uint8_t info[] = {201, 0, 0, 0, 1, 2, 3};
    const std::uint8_t seed[] = {203, 0, 0, 0, 9, 0, 0, 0};
    const std::uint8_t setup[] = {204, 0, 0, 0, 0, 0, 0, 0};
    recording.recordGameInfo(info, sizeof info);
    recording.recordStartSeed(seed, sizeof seed);
    recording.recordSetupStrings(setup, sizeof setup);
    for (std::int32_t tick = 1; tick <= 4; ++tick) {
        CommandFrame frame(tick, 100 + tick);
        NetCommand command;
        command.opcode = static_cast<std::uint8_t>(tick);
        command.actor = static_cast<std::uint16_t>(tick + 1);
        for (std::int32_t i = 1; i < tick; ++i) frame.addCommand(command);
        if (tick == 2) frame.addBlock(info, sizeof info);
        if (tick == 3) frame.setChecksumRequest(0x55, 1);
        frame.stampMessage(tick, tick + 1, 100 + tick);
        recording.frames.push_back(frame);
    }
    const std::string whole = bytesOf(recording);
    std::vector<Seed> seeds{
        {"four_frames", whole},
        {"empty", bytesOf(Recording())},
        {"cut_body", whole.substr(0, whole.size() - 9)},
        {"header_only", whole.substr(0, 14)},
    };
    std::string wrongTag = whole;
    wrongTag[1] = 'R';
    seeds.push_back({"wrong_tag", wrongTag});
    std::string version1 = whole;
    version1[12] = '1';
    seeds.push_back({"version_1", version1});
    // Empty blocks, then a million frames that the body does not hold.
    seeds.push_back({"frames_beyond_body", withBody({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x42, 0x0F, 0x00})});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }
