// Writes seed inputs for fuzz_clientreceive: a lobby's messages (version,
// game info, start seed, chat, out-of-sync), setup strings with both kinds
// of character blob, and damaged ones (cut, counts too high).
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"
#include "game/net/GameMessages.h"
#include "game/net/WireBytes.h"

namespace {

using gamemessages::Bytes;

// Starts with the mode byte and puts a two-byte length, low byte first, before each message: 300
// bytes give 2C 01 in hex. Two bytes hold at most 65535, so a longer message would get a wrong
// length.
std::string framed(const std::vector<Bytes>& messages, char mode) {
    std::string out(1, mode);
    for (const Bytes& m : messages) {
        out.push_back(static_cast<char>(m.size() & 0xFF));
        out.push_back(static_cast<char>(m.size() >> 8));
        out.append(m.begin(), m.end());
    }
    return out;
}

// A blob is its kind in one byte, the size of its content in four, and then the content. The 13
// bytes of the character text below make a blob of 18.
Bytes blob(std::uint8_t kind, const std::string& bytes) {
    Bytes b(5 + bytes.size());
    b[0] = kind;
    wire::putU32(b.data() + 1, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), b.begin() + 5);
    return b;
}

// Writes the id, the number of blobs, and each blob behind its own length. That length counts the
// blob's five leading bytes as well, so it reads 18 where the size inside the blob reads 13.
Bytes setupString(std::int32_t id, const std::vector<Bytes>& blobs) {
    wire::Writer out;
    out.i32(id).i32(static_cast<std::int32_t>(blobs.size()));
    for (const Bytes& b : blobs) out.i32(static_cast<std::int32_t>(b.size())).raw(b.data(), b.size());
    return out.bytes;
}

// Builds the messages first, then damages copies of two of them, so the intact ones remain for the
// good seeds.
bool write(const std::string& folder) {
    PlayerInfo player;
    playerinfo::setPlayerId(player, 1);
    player.setName(String("Ann"));
    player.inUse = 1;
    gamemessages::GameInfoMessage info;
    info.missionPath = String("missions/demo.mis");
    info.players = {player};
    gamemessages::ChatMessage chat;
    // The same id as the player listed in the game info, so the chat comes from someone the lobby
    // knows.
    chat.sender = 1;
    chat.text = "hello <p-> <col:255>";
    const Bytes gameInfo = gamemessages::gameInfo(info);
    Bytes cutInfo = gameInfo;
    // Drops the end of the message before it is framed, so the frame's length fits the shortened
    // bytes and the damage shows only inside.
    cutInfo.resize(cutInfo.size() - 7);
    // The first string has a blob of kind 1, holding a path, and one of kind 0, holding file
    // bytes. The explicit 13 keeps the two NULs after the 11 characters of the tag. The second
    // string's path climbs out of its folder.
    const Bytes setup = gamemessages::setupStrings(
        {setupString(1, {blob(1, "entities/mplayer/mp_hm04.chr"), blob(0, std::string("<character>\0\0", 13))}),
         setupString(2, {blob(1, "../secret.txt")})});
    Bytes tooMany = setup;
    // Overwrites the four bytes at offset 4 with a million while the message still holds two setup
    // strings. Its size does not change.
    wire::putI32(tooMany.data() + 4, 1000000);
    Bytes tabClick = gamemessages::rightClickOnTabBlock(EntityHandle{1, 1});
    const Bytes partner = gamemessages::speechPartnerBlock(0, EntityHandle{1, 0});
    const Bytes selection = gamemessages::selectionBlock({{EntityHandle{1, 0}, true}, {EntityHandle{9, 2}, false}});
    const Bytes gamesWon = gamemessages::gamesWonBlock({{1, 2}, {5, 0}});
    // The content is a tag, a NUL, "1" and a NUL, and then it stops: nothing of a delta's body
    // follows.
    Bytes delta = gamemessages::characterData(1, Bytes{'<', 'c', 'd', 'e', 'l', 't', 'a', '>', 0, '1', 0});
    // The first three seeds are framed. From delta.msg on, a seed is a mode byte, 0 or 8, followed
    // by one message with no length before it, which runs to the end of the input.
    return seedwriter::writeSeeds(
        folder, {
                    {"lobby.msg", framed({gamemessages::version(1), gameInfo, gamemessages::chat(chat),
                                          gamemessages::typeAndValue(gamemessages::OutOfSync, 1)},
                                         4)},
                    {"start.msg", framed({gamemessages::typeAndValue(gamemessages::StartSeed, 77), setup,
                                          gamemessages::typeOnly(gamemessages::Start)},
                                         1)},
                    {"damaged.msg", framed({cutInfo, tooMany, Bytes{203, 0, 0}}, 5)},
                    {"delta.msg", std::string(1, '\0') + std::string(delta.begin(), delta.end())},
                    {"tabclick.msg", std::string(1, '\0') + std::string(tabClick.begin(), tabClick.end())},
                    {"selection.msg", std::string(1, '\x08') + std::string(selection.begin(), selection.end())},
                    {"partner.msg", std::string(1, '\x08') + std::string(partner.begin(), partner.end())},
                    {"gameswon.msg", std::string(1, '\x08') + std::string(gamesWon.begin(), gamesWon.end())},
                });
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }
