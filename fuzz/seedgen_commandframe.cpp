// Writes seed inputs for fuzz_commandframe: frame messages empty, with
// commands, with blocks, and damaged (cut, counts too high, trailing bytes).
#include "fuzz/NetSeeds.h"
#include "fuzz/SeedWriter.h"

namespace {

// Stamps sample frames into messages and derives the damaged seeds from the finished bytes, so the
// damage is not undone by stamping.
bool write(const std::string& folder) {
    CommandFrame empty;
    CommandFrame some = netseeds::sampleFrame(5, 0);
    CommandFrame blocks = netseeds::sampleFrame(3, 3);
    const std::string withBlocks = netseeds::text(blocks.stampMessage(9, 13, 77));
    std::string tooMany = netseeds::text(some.stampMessage(1, 5, 1));
    // Bytes 12 and 13 hold the command count, low byte first: E9 03 is 0x03E9, or 1001. Nothing
    // else changes, so the message holds far fewer commands than it claims.
    tooMany[12] = static_cast<char>(0xE9);
    tooMany[13] = 0x03;  // 1001 commands
    // The cut and trailing seeds share one message with blocks, the first three bytes short and
    // the second two bytes too long.
    return seedwriter::writeSeeds(folder, {
                                              {"empty.frm", netseeds::text(empty.stampMessage(1, 5, 2))},
                                              {"commands.frm", netseeds::text(some.stampMessage(5, 9, 3))},
                                              {"blocks.frm", withBlocks},
                                              {"cut.frm", withBlocks.substr(0, withBlocks.size() - 3)},
                                              {"trailing.frm", withBlocks + "xy"},
                                              {"toomany.frm", tooMany},
                                          });
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
