// The game messages: every layout written then parsed gives itself back,
// the sizes of the fixed layouts, the player entry's 55 bytes, and
// truncated messages of every type refused without reading past them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/net/GameMessages.h"
#include "game/net/WireBytes.h"

namespace {

using gamemessages::Bytes;

// Gives the numeric fields different values, so a reader or writer that swapped two of them is
// caught by the byte checks in thePlayerEntryIsFiftyFiveBytesFieldByField. The out-of-sync flag is
// not set here; the test that needs it sets it itself.
PlayerInfo samplePlayer(std::int32_t id, const char* name) {
    PlayerInfo p;
    playerinfo::occupied(p) = 1;
    playerinfo::lobbyReady(p) = 1;
    playerinfo::inGame(p) = 1;
    playerinfo::human(p) = 1;
    playerinfo::missionSlot(p) = 3;
    p.setName(String(name));
    playerinfo::setTransportId(p, 0x01000005);
    playerinfo::setPlayerId(p, id);
    p.colourIndex = 7;
    p.team = 2;
    return p;
}

/// A heap copy of exactly the given bytes, so a read past them is caught.
struct ExactBytes {
    // The size may be smaller than the message, which is how the truncation test cuts it, but must
    // not be larger, since the copy would then run past the end of bytes. Size 0 still allocates
    // one byte while length stays 0.
    explicit ExactBytes(const Bytes& bytes, std::size_t size)
        : data(new std::uint8_t[size == 0 ? 1 : size]), length(size) {
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), data.get());
    }
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t length;
};

// One message and the check that belongs to it. The checks outlive the blocks they are built in,
// so each captures its expected values by copy, not by reference.
struct MessageCase {
    std::string name;
    Bytes message;
    /// Parses and compares with what was written; false when it does not parse or differs.
    std::function<bool(const std::uint8_t*, std::size_t)> parsesBack;
};

std::vector<MessageCase> messageCases() {
    std::vector<MessageCase> cases;
    {
        // Opcodes 2, 3, 4 and actors 10, 11, 12 make the three commands differ, so a batch read
        // back in another order or with one command repeated does not compare equal.
        std::vector<NetCommand> commands(3);
        for (std::size_t i = 0; i < commands.size(); ++i) {
            commands[i].opcode = static_cast<std::uint8_t>(i + 2);
            commands[i].actor = static_cast<std::uint16_t>(i + 10);
        }
        cases.push_back({"command batch", gamemessages::commandBatch(commands.data(), 3), [commands](auto d, auto s) {
                             std::vector<NetCommand> back;
                             return gamemessages::parseCommandBatch(d, s, back) && back == commands;
                         }});
    }
    {
        // The negative sum checks that the sign survives the trip.
        const std::vector<std::int32_t> sums = {1, -2, 3};
        cases.push_back({"checksum frame", gamemessages::checksumFrame(44, sums), [sums](auto d, auto s) {
                             std::int32_t tick = 0;
                             std::vector<std::int32_t> back;
                             return gamemessages::parseChecksumFrame(d, s, tick, back) && tick == 44 && back == sums;
                         }});
    }
    {
        // The zero byte inside the delta, with a 9 after it, shows that the length decides where
        // the data ends: a reader that stopped at a NUL would return four bytes instead of six.
        const Bytes delta = {'<', 'c', 'd', '>', 0, 9};
        cases.push_back({"character data", gamemessages::characterData(77, delta), [delta](auto d, auto s) {
                             std::uint16_t index = 0;
                             Bytes back;
                             return gamemessages::parseCharacterData(d, s, index, back) && index == 77 && back == delta;
                         }});
    }
    {
        // One entry with the flag set and one without, so both values a flag may have are read
        // back.
        const std::vector<gamemessages::SelectionEntry> selection = {{EntityHandle{12, 3}, true},
                                                                     {EntityHandle{40, 1}, false}};
        cases.push_back({"selection", gamemessages::selectionBlock(selection), [selection](auto d, auto s) {
                             std::vector<gamemessages::SelectionEntry> back;
                             return gamemessages::parseSelectionBlock(d, s, back) && back == selection;
                         }});
    }
    cases.push_back({"speech partner", gamemessages::speechPartnerBlock(3, EntityHandle{12, 5}), [](auto d, auto s) {
                         // Starts at -1 so that a parser which returns true without setting the
                         // player cannot pass.
                         std::int32_t player = -1;
                         EntityHandle partner;
                         return gamemessages::parseSpeechPartnerBlock(d, s, player, partner) && player == 3 &&
                                partner == EntityHandle{12, 5};
                     }});
    {
        // The players are out of order and one has won no games: entries come back in the order
        // written, and zero is a valid count, unlike the negative one refused further down.
        const std::vector<gamemessages::GamesWonEntry> won = {{1, 2}, {7, 0}, {3, 1}};
        cases.push_back({"games won", gamemessages::gamesWonBlock(won), [won](auto d, auto s) {
                             std::vector<gamemessages::GamesWonEntry> back;
                             return gamemessages::parseGamesWonBlock(d, s, back) && back == won;
                         }});
    }
    {
        const PlayerInfo player = samplePlayer(4, "Ann");
        cases.push_back({"player setup", gamemessages::playerSetup(player), [player](auto d, auto s) {
                             PlayerInfo back;
                             // Compares the two players by writing both again, so they are equal
                             // when their 59 bytes are.
                             return gamemessages::parsePlayerSetup(d, s, back) &&
                                    gamemessages::playerSetup(back) == gamemessages::playerSetup(player);
                         }});
    }
    // Only the id is passed in; the protocol number 2 is put in by the writer, so a change of
    // protocol has to be made here too.
    cases.push_back({"version", gamemessages::version(9), [](auto d, auto s) {
                         std::int32_t id = 0, protocol = 0;
                         return gamemessages::parseVersion(d, s, id, protocol) && id == 9 && protocol == 2;
                     }});
    {
        gamemessages::GameInfoMessage info;
        for (std::size_t i = 0; i < info.settings.size(); ++i) info.settings[i] = static_cast<std::uint8_t>(i * 3);
        info.missionPath = String("missions/demo.mis");
        info.readyReset = true;
        info.starting = false;
        // Two players, so the second entry has to be found at the right distance after the first.
        info.players = {samplePlayer(1, "Ann"), samplePlayer(2, "Bob")};
        cases.push_back({"game info", gamemessages::gameInfo(info), [info](auto d, auto s) {
                             gamemessages::GameInfoMessage back;
                             // The rewritten bytes also cover the player list. This comparison is
                             // what turns down a message cut inside that list: parseGameInfo still
                             // returns true for it but drops the players, so the rewritten message
                             // differs from the original.
                             return gamemessages::parseGameInfo(d, s, back) && back.settings == info.settings &&
                                    back.missionPath == info.missionPath && back.readyReset && !back.starting &&
                                    gamemessages::gameInfo(back) == gamemessages::gameInfo(info);
                         }});
    }
    for (const auto& [name, type, value] : std::vector<std::tuple<std::string, gamemessages::Type, std::int32_t>>{
             {"start seed", gamemessages::StartSeed, 0x7ABC}, {"out of sync", gamemessages::OutOfSync, 3}}) {
        // Plain copies, because a lambda cannot capture a structured binding before C++20.
        const gamemessages::Type t = type;
        const std::int32_t v = value;
        cases.push_back({name, gamemessages::typeAndValue(t, v), [t, v](auto d, auto s) {
                             std::int32_t back = 0;
                             return gamemessages::parseTypeAndValue(d, s, t, back) && back == v;
                         }});
    }
    {
        // The empty string in the middle must come back as an entry of its own, not be skipped.
        const std::vector<Bytes> strings = {{1, 2, 3}, {}, {9}};
        cases.push_back({"setup strings", gamemessages::setupStrings(strings), [strings](auto d, auto s) {
                             std::vector<Bytes> back;
                             return gamemessages::parseSetupStrings(d, s, back) && back == strings;
                         }});
    }
    {
        // As a client sends it; the server relays it without its type.
        const std::string path = "chars/ann.chr";
        // The path has 13 characters, so the blob takes 18 bytes: the kind, four bytes that begin
        // with 13, then the path.
        const Bytes ready = gamemessages::characterBlob(gamemessages::kReadyMadeBlob, path.data(), path.size());
        cases.push_back({"a player's setup string",
                         gamemessages::playerSetupString(6, {ready, gamemessages::characterBlob(0, "", 0)}),
                         [ready](auto d, auto s) {
                             // No parser is called for this layout; the check takes it apart by
                             // hand. The size test comes first, so typeOf is not asked for a type
                             // word that is not there.
                             if (s < 4 || gamemessages::typeOf(d, s) != gamemessages::SetupStrings) return false;
                             // Skips the four bytes of the type, since the well-formed check works
                             // on the string as it is relayed.
                             if (!gamemessages::isWellFormedSetupString(d + 4, s - 4)) return false;
                             const Bytes relayed(d + 4, d + s);
                             // The length is checked before the indexing that follows. Player 6
                             // stands at offset 0, the 2 at offset 4 agrees with the two blobs
                             // passed in, and the first blob starts at offset 12.
                             return relayed.size() >= 12 + ready.size() && relayed[0] == 6 && relayed[4] == 2 &&
                                    Bytes(relayed.begin() + 12, relayed.begin() + 12 + ready.size()) == ready &&
                                    ready[0] == 1 && ready[1] == 13 && ready.size() == 5 + 13;
                         }});
    }
    // The three kinds of chat share one layout, so the same values go through each; the type in
    // the name tells them apart in a failure's trace.
    for (const std::int32_t type : {gamemessages::ChatDirect, gamemessages::ChatTeam, gamemessages::ChatAll}) {
        gamemessages::ChatMessage chat;
        chat.type = type;
        chat.sender = 5;
        chat.recipient = 2;
        chat.speaker = EntityHandle{12, 3};
        chat.text = "hello there";
        cases.push_back({"chat " + std::to_string(type), gamemessages::chat(chat), [chat](auto d, auto s) {
                             gamemessages::ChatMessage back;
                             return gamemessages::parseChat(d, s, back) && back.type == chat.type && back.sender == 5 &&
                                    back.recipient == 2 && back.speaker == chat.speaker && back.text == chat.text;
                         }});
    }
    return cases;
}

TEST(GameMessagesTest, everyLayoutWrittenThenParsedGivesItselfBack) {
    for (const MessageCase& c : messageCases()) {
        SCOPED_TRACE(c.name);
        // The buffer ends with the message, so even a correct parse is caught if it looks one byte
        // further.
        const ExactBytes exact(c.message, c.message.size());
        EXPECT_TRUE(c.parsesBack(exact.data.get(), exact.length));
    }
}

TEST(GameMessagesTest, aTruncatedMessageOfEveryTypeIsRefusedWithoutReadingPastIt) {
    for (const MessageCase& c : messageCases()) {
        SCOPED_TRACE(c.name);
        // Tries each shorter length from 0 up, so a cut inside a field is covered as well as one
        // between two fields.
        for (std::size_t size = 0; size < c.message.size(); ++size) {
            const ExactBytes exact(c.message, size);
            EXPECT_FALSE(c.parsesBack(exact.data.get(), exact.length)) << size << " bytes";
        }
        Bytes longer = c.message;
        longer.push_back(0);
        // A game info's player list ends where its count says; anything after it is not read.
        if (c.name != "game info") {
            EXPECT_FALSE(c.parsesBack(longer.data(), longer.size())) << "a byte too many";
        }
    }
}

TEST(GameMessagesTest, aSelectionWithAFlagOtherThanZeroOrOneIsRefused) {
    Bytes block = gamemessages::selectionBlock({{EntityHandle{5, 1}, true}});
    ASSERT_EQ(block.size(), 11u) << "type, count, index, serial, flag";
    std::vector<gamemessages::SelectionEntry> back;
    // The flag is the last byte of the single entry. A reader that took any nonzero byte as true
    // would accept the 2.
    block.back() = 2;
    EXPECT_FALSE(gamemessages::parseSelectionBlock(block.data(), block.size(), back));
}

TEST(GameMessagesTest, aGamesWonBlockWithANegativeCountOfGamesIsRefused) {
    Bytes block = gamemessages::gamesWonBlock({{4, 1}});
    ASSERT_EQ(block.size(), 14u) << "type, count, player, games";
    // The number of games fills the last four bytes, offsets 10 to 13 of the 14, so only that
    // field changes and the refusal can come from nothing else.
    wire::putI32(block.data() + 10, -1);
    std::vector<gamemessages::GamesWonEntry> back;
    EXPECT_FALSE(gamemessages::parseGamesWonBlock(block.data(), block.size(), back));
}

TEST(GameMessagesTest, fixedLayoutsHaveTheirSizes) {
    // With a count of 0 the writer has to accept a null pointer.
    EXPECT_EQ(gamemessages::commandBatch(nullptr, 0).size(), 6u);
    gamemessages::GameInfoMessage info;
    EXPECT_EQ(gamemessages::gameInfo(info).size(), 358u);
    info.players.resize(3);
    // Each player adds 55 bytes, so three make 358 + 165 = 523.
    EXPECT_EQ(gamemessages::gameInfo(info).size(), 358u + 55 * 3);
    EXPECT_EQ(gamemessages::chat(gamemessages::ChatMessage()).size(), 16u);
    EXPECT_EQ(gamemessages::version(1).size(), 16u);
    // The four bytes of the type and then the 55 of the player entry.
    EXPECT_EQ(gamemessages::playerSetup(PlayerInfo()).size(), 59u);
    EXPECT_EQ(gamemessages::typeOnly(gamemessages::Kicked).size(), 4u);
    std::vector<NetCommand> none;
    // An empty batch is valid, not refused. The temporary message lives until the end of the whole
    // expression, so the pointer into it holds during the parse.
    EXPECT_TRUE(gamemessages::parseCommandBatch(gamemessages::commandBatch(nullptr, 0).data(), 6, none));
    EXPECT_TRUE(none.empty());
}

TEST(GameMessagesTest, aGameInfoWhosePlayersAreCutKeepsItsSettingsAndPath) {
    gamemessages::GameInfoMessage info;
    info.missionPath = String("m.mis");
    info.starting = true;
    info.players = {samplePlayer(1, "Ann")};
    Bytes message = gamemessages::gameInfo(info);
    // Leaves 54 of the only player's 55 bytes.
    message.resize(message.size() - 1);
    gamemessages::GameInfoMessage back;
    // A cut player list is no failure: the parse succeeds and the incomplete entry is left out, so
    // callers cannot take true to mean that the players arrived.
    ASSERT_TRUE(gamemessages::parseGameInfo(message.data(), message.size(), back));
    EXPECT_STREQ(back.missionPath.c_str(), "m.mis");
    EXPECT_TRUE(back.starting);
    EXPECT_TRUE(back.players.empty());
}

TEST(GameMessagesTest, thePlayerEntryIsFiftyFiveBytesFieldByField) {
    // Four different bytes in the id, so a wrong byte order would show at offset 45.
    PlayerInfo p = samplePlayer(0x0A0B0C0D, "Zed");
    playerinfo::outOfSync(p) = 1;
    std::array<std::uint8_t, 55> bytes{};
    playerinfo::write(p, bytes.data());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(bytes[6], 1);
    EXPECT_EQ(bytes[7], 1);
    EXPECT_EQ(bytes[8], 3);
    // The name field takes 32 bytes, offsets 9 to 40, whatever the length of the name, which is
    // why the transport id starts at 41.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[9])), "Zed");
    EXPECT_EQ(wire::getU32(&bytes[41]), 0x01000005u);
    EXPECT_EQ(wire::getU32(&bytes[45]), 0x0A0B0C0Du);
    EXPECT_EQ(wire::getI32(&bytes[49]), 7);
    // The team is the last field, two bytes at 53 and 54, which ends the entry at 55.
    EXPECT_EQ(wire::getU16(&bytes[53]), 2);

    // A peer's name without a NUL still ends within its 32 bytes.
    std::fill(bytes.begin() + 9, bytes.begin() + 41, 'x');
    const PlayerInfo back = playerinfo::read(bytes.data());
    // Of the 32 characters only 31 are kept, as the last place goes to the terminator.
    EXPECT_EQ(back.nameText().length(), 31u);
}

}  // namespace
