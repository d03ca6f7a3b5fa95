// Writes seed inputs for fuzz_actorcommand: each opcode (and a few past the
// last) naming the scene's entities by their candidate index, in real time
// and turn-based, and a run of mixed orders.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"
#include "game/net/NetCommand.h"

namespace {

std::string bytes(const NetCommand& command) {
    const NetCommand::Bytes b = command.toBytes();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

NetCommand order(std::uint8_t opcode, std::uint16_t target, std::uint16_t second, std::uint32_t value) {
    NetCommand c;
    c.opcode = opcode;
    c.target.index = target;
    c.secondary.index = second;
    c.position = Vector3(4.5f, 0.0f, 4.5f);
    c.setFlagsValue(value, opcode == NetCommand::MoveTo);
    return c;
}

bool write(const std::string& folder) {
    // The seeds name their files by pointer: the names live here.
    std::vector<std::string> names;
    std::vector<std::string> contents;
    std::string mixed(1, '\0');
    for (std::uint8_t opcode = 0; opcode <= 40; ++opcode) {
        // Target: the enemy (2), corpse (3) or a mate (1); second: an item of the scene.
        const std::uint16_t target = static_cast<std::uint16_t>(1 + opcode % 3);
        const std::uint16_t second = static_cast<std::uint16_t>(4 + opcode % 8);
        const std::uint32_t value = opcode == NetCommand::UseSkillOn ? opcode % 18 : 1;
        const std::string one = bytes(order(opcode, target, second, value));
        names.push_back("op" + std::to_string(opcode) + ".cmd");
        contents.push_back(std::string(1, '\0') + one);
        names.push_back("op" + std::to_string(opcode) + "_turns.cmd");
        contents.push_back(std::string(1, '\1') + one);
        mixed += one;
    }
    names.push_back("mixed.cmd");
    contents.push_back(mixed);
    names.push_back("cut.cmd");
    contents.push_back(mixed.substr(0, 40));
    std::vector<seedwriter::Seed> seeds;
    for (std::size_t i = 0; i < names.size(); ++i) seeds.push_back({names[i].c_str(), contents[i]});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
