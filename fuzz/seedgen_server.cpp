// Writes seed inputs for fuzz_server: every client message type, well
// formed and cut, from the joined player and from a stranger, before and
// while the game runs.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"
#include "game/net/GameMessages.h"

namespace {

using gamemessages::Bytes;

std::string framed(std::uint8_t mode, const std::vector<Bytes>& messages) {
    std::string out(1, static_cast<char>(mode));
    for (const Bytes& m : messages) {
        out += static_cast<char>(m.size() & 0xFF);
        out += static_cast<char>(m.size() >> 8);
        out.append(m.begin(), m.end());
    }
    return out;
}

std::vector<Bytes> everyType() {
    // The fuzz World's character sits in the first free slot of the entity table.
    std::vector<NetCommand> commands(3);
    for (std::uint16_t i = 0; i < 3; ++i) commands[i].actor = static_cast<std::uint16_t>(i);
    PlayerInfo info;
    info.setName(String("Ann"));
    info.colourIndex = 3;
    info.team = 2;
    gamemessages::ChatMessage chat;
    chat.text = "hello";
    gamemessages::ChatMessage team = chat;
    team.type = gamemessages::ChatTeam;
    team.recipient = 2;
    return {
        gamemessages::playerSetup(info),
        gamemessages::commandBatch(commands.data(), 3),
        gamemessages::characterData(1, Bytes{'<', 'c', 'd', '>'}),
        gamemessages::rightClickOnTabBlock(EntityHandle{1, 1}),
        Bytes{0xEA, 0x03, 0, 0, 1, 0},
        gamemessages::selectionBlock({{EntityHandle{1, 0}, true}, {EntityHandle{2, 0}, false}}),
        // Two entries of the sender's own member: the block's count is not an entity's index.
        gamemessages::selectionBlock({{EntityHandle{1, 0}, true}, {EntityHandle{1, 0}, false}}),
        gamemessages::speechPartnerBlock(1, EntityHandle{2, 0}),
        Bytes{204, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        // A squad of two: a character file's bytes and a ready-made character's path.
        Bytes{204, 0, 0,   0,   1,   0,   0,   0,   2,   0,   0,   0,   16,  0,   0,   0,   0,  11, 0,
              0,   0, '<', 'c', 'h', 'a', 'r', 'a', 'c', 't', 'e', 'r', '>', 19,  0,   0,   0,  1,  14,
              0,   0, 0,   'm', 'p', '/', 'm', 'p', '_', 'b', 'r', '0', '1', '.', 'c', 'h', 'r'},
        gamemessages::typeOnly(gamemessages::Ready),
        gamemessages::typeAndValue(gamemessages::OutOfSync, 1),
        gamemessages::chat(chat),
        gamemessages::chat(team),
    };
}

bool write(const std::string& folder) {
    const std::vector<Bytes> all = everyType();
    std::vector<Bytes> cut;
    for (const Bytes& m : all) cut.emplace_back(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(m.size() / 2));
    return seedwriter::writeSeeds(folder, {
                                              {"lobby.srv", framed(0, all)},
                                              {"running.srv", framed(4, all)},
                                              {"stranger.srv", framed(5, all)},
                                              {"nobody.srv", framed(6, all)},
                                              {"multiplayer.srv", framed(12 | 16, all)},
                                              {"cut.srv", framed(4, cut)},
                                          });
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
