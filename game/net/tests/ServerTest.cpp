// The game server over the in-memory transport: the lobby handshake (names,
// colours, leaving, the player limit, the start), what a sender may change
// (commands and character changes of its own characters only, the fields of
// its own entry it chooses), the frame clock, chat relay and the saved clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/exception/Exception.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/net/Client.h"
#include "game/net/Server.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/NetTestSupport.h"
#include "platform/os/Os.h"
#include "tests/support/WarningCapture.h"

namespace {

using gamemessages::Bytes;
using nettest::MessageSink;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.clock = [] { return std::int64_t{1000}; };
        nettest::hostOn(server, hub);
    }

    /// A new player in the session, its arrival handled.
    MessageSink& join() {
        sinks.push_back(std::make_unique<MessageSink>());
        sinks.back()->join(hub);
        server.poll();
        pump();
        return *sinks.back();
    }
    void pump() {
        for (auto& sink : sinks) sink->poll();
    }
    /// The transport identifier the server knows the player by.
    NetworkPlayerId idOf(const MessageSink& sink) const {
        return static_cast<testsupport::MemoryNetwork*>(sink.network())->id();
    }
    void sendFrom(MessageSink& sink, const Bytes& message) {
        sink.send(message.data(), static_cast<std::uint32_t>(message.size()), true);
        server.poll();
        pump();
    }
    void setUp(MessageSink& sink, const char* name, std::int32_t colour = 2, std::uint16_t team = 0) {
        PlayerInfo info;
        info.setName(String(name));
        info.colourIndex = colour;
        info.team = team;
        playerinfo::lobbyReady(info) = 1;
        sendFrom(sink, gamemessages::playerSetup(info));
    }
    PlayerInfo& entryOf(const MessageSink& sink) {
        PlayerInfo* entry = server.findByTransport(idOf(sink));
        EXPECT_NE(entry, nullptr);
        return *entry;
    }
    /// The players of the last GameInfo the sink received.
    std::vector<std::string> lastGameInfoNames(const MessageSink& sink) {
        std::vector<std::string> names;
        for (auto it = sink.messages.rbegin(); it != sink.messages.rend(); ++it) {
            gamemessages::GameInfoMessage info;
            if (!gamemessages::parseGameInfo(it->data(), it->size(), info)) continue;
            for (const PlayerInfo& p : info.players) names.push_back(p.nameText().c_str());
            break;
        }
        return names;
    }
    /// Message 204 as a client sends it: the identifier it claims and its character blobs.
    static Bytes setupMessage(std::int32_t claimedId, const std::vector<Bytes>& blobs) {
        Bytes message{204, 0, 0, 0};
        const auto putWord = [&message](std::int32_t v) {
            for (int i = 0; i < 4; ++i)
                message.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        };
        putWord(claimedId);
        putWord(static_cast<std::int32_t>(blobs.size()));
        for (const Bytes& blob : blobs) {
            putWord(static_cast<std::int32_t>(blob.size()));
            message.insert(message.end(), blob.begin(), blob.end());
        }
        return message;
    }
    /// The setup strings of the last SetupStrings the sink received.
    static std::vector<Bytes> lastSetupStrings(const MessageSink& sink) {
        std::vector<Bytes> strings;
        for (auto it = sink.messages.rbegin(); it != sink.messages.rend(); ++it)
            if (gamemessages::parseSetupStrings(it->data(), it->size(), strings)) break;
        return strings;
    }
    /// Starts the game and brings every player through setup strings and Ready.
    void runGame() {
        server.startGame(true);
        for (auto& sink : sinks) sendFrom(*sink, setupMessage(1, {}));
        for (auto& sink : sinks) sendFrom(*sink, gamemessages::typeOnly(gamemessages::Ready));
        ASSERT_TRUE(server.running);
    }

    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    Server server;
    std::vector<std::unique_ptr<MessageSink>> sinks;
};

TEST_F(ServerTest, aJoiningPlayerGetsItsIdentifierAndEveryoneTheGameInfo) {
    MessageSink& first = join();
    ASSERT_GE(first.messages.size(), 2u);
    std::int32_t id = 0, protocol = 0;
    ASSERT_TRUE(gamemessages::parseVersion(first.messages[0].data(), first.messages[0].size(), id, protocol));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(protocol, 2);
    EXPECT_EQ(first.types()[1], gamemessages::GameInfo);
    MessageSink& second = join();
    ASSERT_TRUE(gamemessages::parseVersion(second.messages[0].data(), second.messages[0].size(), id, protocol));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(first.types().back(), gamemessages::GameInfo) << "everybody hears of the new player";
}

TEST_F(ServerTest, equalNamesAreNumberedAndATakenColourGivesWayToTheLowestFree) {
    MessageSink& a = join();
    MessageSink& b = join();
    MessageSink& c = join();
    setUp(a, "Ann", 3);
    setUp(b, "Ann", 3);
    setUp(c, "Ann", 3);
    EXPECT_STREQ(entryOf(a).nameText().c_str(), "Ann");
    EXPECT_STREQ(entryOf(b).nameText().c_str(), "Ann(1)");
    EXPECT_STREQ(entryOf(c).nameText().c_str(), "Ann(2)");
    EXPECT_EQ(entryOf(a).colourIndex, 3);
    EXPECT_EQ(entryOf(b).colourIndex, 0);
    EXPECT_EQ(entryOf(c).colourIndex, 1);
    EXPECT_EQ(lastGameInfoNames(a), (std::vector<std::string>{"Ann", "Ann(1)", "Ann(2)"}));

    // A long name gives way to the counter and stays unique.
    MessageSink& d = join();
    MessageSink& e = join();
    const std::string longName(31, 'L');
    setUp(d, longName.c_str());
    setUp(e, longName.c_str());
    EXPECT_STREQ(entryOf(e).nameText().c_str(), (std::string(28, 'L') + "(1)").c_str());
}

TEST_F(ServerTest, aSetupChangesOnlyTheFieldsAPlayerChooses) {
    MessageSink& a = join();
    const PlayerInfo before = entryOf(a);
    PlayerInfo forged;
    forged.setName(String("Eve"));
    playerinfo::inGame(forged) = 1;
    playerinfo::human(forged) = 0;
    playerinfo::loaded(forged) = 1;
    playerinfo::setupReceived(forged) = 1;
    playerinfo::outOfSync(forged) = 1;
    playerinfo::setTransportId(forged, 0x99);
    playerinfo::setPlayerId(forged, 77);
    forged.team = 9;
    sendFrom(a, gamemessages::playerSetup(forged));
    PlayerInfo& after = entryOf(a);
    EXPECT_STREQ(after.nameText().c_str(), "Eve");
    EXPECT_EQ(playerinfo::inGame(after), 0);
    EXPECT_EQ(playerinfo::human(after), 1);
    EXPECT_EQ(playerinfo::loaded(after), 0);
    EXPECT_EQ(playerinfo::setupReceived(after), 0);
    EXPECT_EQ(playerinfo::outOfSync(after), 0);
    EXPECT_EQ(playerinfo::transportId(after), playerinfo::transportId(before));
    EXPECT_EQ(playerinfo::playerId(after), 1);
    EXPECT_EQ(after.team, 0) << "teams index nine records";
}

TEST_F(ServerTest, aPlayerLeavingTheLobbyIsGoneFromTheNextGameInfo) {
    MessageSink& a = join();
    MessageSink& b = join();
    setUp(a, "Ann");
    setUp(b, "Bob");
    b.disconnect();
    server.poll();
    pump();
    EXPECT_EQ(server.players.size(), 1u);
    EXPECT_EQ(lastGameInfoNames(a), (std::vector<std::string>{"Ann"}));
}

TEST_F(ServerTest, withAPlayerLimitTheExtraPlayerIsKickedThenRefused) {
    server.playerLimit = 1;
    join();
    MessageSink& extra = join();
    ASSERT_GE(extra.types().size(), 2u);
    EXPECT_EQ(extra.types()[0], gamemessages::Kicked);
    std::int32_t id = -1, protocol = 0;
    ASSERT_TRUE(gamemessages::parseVersion(extra.messages[1].data(), extra.messages[1].size(), id, protocol));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(server.players.size(), 1u);
    EXPECT_TRUE(extra.lost) << "refused, it holds no connection either";
}

TEST_F(ServerTest, aKickedPeerThatIgnoresKickedLosesItsConnectionAndTheHostCannotKickItself) {
    MessageSink& host = join();
    MessageSink& b = join();
    setUp(host, "Host");
    setUp(b, "Bob");
    server.setHostPlayer(playerinfo::playerId(entryOf(host)));
    const NetworkPlayerId bob = idOf(b);
    server.kickPlayer(bob);
    pump();
    const std::vector<std::int32_t> seen = b.types();
    EXPECT_NE(std::find(seen.begin(), seen.end(), gamemessages::Kicked), seen.end());
    EXPECT_TRUE(b.lost) << "the transport dropped the connection";
    EXPECT_EQ(hub.clientIds(), std::vector<NetworkPlayerId>{idOf(host)});
    EXPECT_EQ(server.players.size(), 1u);
    // What the kicked peer still sends reaches nobody.
    sendFrom(b, gamemessages::playerSetup(PlayerInfo()));
    EXPECT_EQ(server.players.size(), 1u);

    const std::size_t before = host.messages.size();
    server.kickPlayer(idOf(host));
    pump();
    EXPECT_EQ(server.players.size(), 1u);
    EXPECT_FALSE(host.lost);
    for (std::size_t i = before; i < host.messages.size(); ++i) EXPECT_NE(host.types()[i], gamemessages::Kicked);
}

TEST_F(ServerTest, aKickOfNobodySendsNothing) {
    MessageSink& a = join();
    const std::size_t before = a.messages.size();
    server.kickPlayer(0);
    pump();
    EXPECT_EQ(a.messages.size(), before);
}

TEST_F(ServerTest, startingWithAPlayerNotReadyThrowsAndChangesNothing) {
    MessageSink& a = join();
    MessageSink& b = join();
    setUp(a, "Ann");
    PlayerInfo notReady;
    notReady.setName(String("Bob"));
    sendFrom(b, gamemessages::playerSetup(notReady));
    std::string key;
    try {
        server.startGame(false);
    } catch (const XNetwork& error) {
        key = error.getMessage().c_str();
    }
    EXPECT_EQ(key, "net_playersReady");
    EXPECT_FALSE(server.starting);
    EXPECT_EQ(server.sessionInfo[0] & 1u, 0u);
    EXPECT_EQ(playerinfo::inGame(entryOf(a)), 0);
}

TEST_F(ServerTest, theHandshakeRunsFromStartSeedToStart) {
    MessageSink& a = join();
    MessageSink& b = join();
    setUp(a, "Ann");
    setUp(b, "Bob");
    server.startGame(false);
    pump();
    server.setGameType(5);
    EXPECT_EQ(server.sessionUserData()[0], 1u | (5u << 1)) << "started, and the game type in bits 1-4";
    std::int32_t seed = -1;
    const Bytes& last = a.messages.back();
    ASSERT_TRUE(gamemessages::parseTypeAndValue(last.data(), last.size(), gamemessages::StartSeed, seed));
    EXPECT_EQ(seed, seedFromTime(1000));

    sendFrom(a, setupMessage(1, {{0xAA}}));
    EXPECT_NE(a.types().back(), gamemessages::SetupStrings) << "Bob's setup is still missing";
    sendFrom(b, setupMessage(2, {{0xBB}}));
    std::vector<Bytes> strings;
    ASSERT_TRUE(gamemessages::parseSetupStrings(a.messages.back().data(), a.messages.back().size(), strings));
    const Bytes fromA = setupMessage(1, {{0xAA}});
    const Bytes fromB = setupMessage(2, {{0xBB}});
    EXPECT_EQ(strings, (std::vector<Bytes>{{fromA.begin() + 4, fromA.end()}, {fromB.begin() + 4, fromB.end()}}));

    sendFrom(a, gamemessages::typeOnly(gamemessages::Ready));
    EXPECT_FALSE(server.running);
    sendFrom(b, gamemessages::typeOnly(gamemessages::Ready));
    EXPECT_TRUE(server.running);
    EXPECT_EQ(b.types().back(), gamemessages::Start);
}

TEST_F(ServerTest, aSetupStringCarriesItsSendersIdentifierWhateverItClaims) {
    MessageSink& a = join();
    MessageSink& b = join();
    setUp(a, "Ann");
    setUp(b, "Bob");
    server.startGame(true);
    sendFrom(b, setupMessage(1, {{0xBB}}));
    sendFrom(a, setupMessage(1, {{0xAA}}));
    const std::vector<Bytes> strings = lastSetupStrings(a);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(Bytes(strings[0].begin(), strings[0].begin() + 4), (Bytes{2, 0, 0, 0})) << "Bob claimed Ann's squad";
    EXPECT_EQ(strings[0].back(), 0xBB);
    EXPECT_EQ(Bytes(strings[1].begin(), strings[1].begin() + 4), (Bytes{1, 0, 0, 0}));
}

TEST_F(ServerTest, aMalformedSetupStringIsRefusedForItsSenderOnly) {
    MessageSink& a = join();
    MessageSink& b = join();
    setUp(a, "Ann");
    setUp(b, "Bob");
    server.startGame(true);
    const Bytes good = setupMessage(2, {{0xBB, 0xCC}});
    struct Case {
        const char* what;
        Bytes message;
    };
    const std::vector<Case> cases = {
        {"no count", {204, 0, 0, 0, 2, 0, 0, 0}},
        {"negative count", {204, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"count past the end", {204, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"blob longer than sent", Bytes(good.begin(), good.end() - 1)},
        {"bytes after the blobs",
         [&] {
             Bytes m = good;
             m.push_back(0);
             return m;
         }()},
    };
    for (const Case& c : cases) {
        testsupport::WarningCapture warnings;
        sendFrom(b, c.message);
        EXPECT_EQ(playerinfo::setupReceived(entryOf(b)), 0) << c.what;
        EXPECT_TRUE(warnings.contains("refused")) << c.what;
    }
    sendFrom(a, setupMessage(1, {}));
    EXPECT_NE(a.types().back(), gamemessages::SetupStrings) << "Bob still owes a setup string";
    sendFrom(b, good);
    EXPECT_EQ(lastSetupStrings(a).size(), 2u) << "the refusal did not shut Bob out";
}

TEST_F(ServerTest, aPlayerLeavingWhileTheGameLoadsDoesNotSendTheSetupStringsAgain) {
    MessageSink& a = join();
    MessageSink& b = join();
    MessageSink& c = join();
    setUp(a, "Ann");
    setUp(b, "Bob");
    setUp(c, "Cid");
    server.startGame(true);
    for (MessageSink* sink : {&a, &b, &c}) sendFrom(*sink, setupMessage(0, {}));
    sendFrom(a, gamemessages::typeOnly(gamemessages::Ready));
    const auto setupCount = [](const MessageSink& sink) {
        std::size_t n = 0;
        for (std::int32_t type : sink.types()) n += type == gamemessages::SetupStrings ? 1 : 0;
        return n;
    };
    ASSERT_EQ(setupCount(a), 1u);
    c.disconnect();
    server.poll();
    pump();
    EXPECT_EQ(setupCount(a), 1u) << "every client would spawn its players again";
    EXPECT_FALSE(server.running) << "Bob has not loaded yet";
    sendFrom(b, gamemessages::typeOnly(gamemessages::Ready));
    EXPECT_TRUE(server.running);
    EXPECT_EQ(setupCount(b), 1u);
}

/// A game starting with three players, each owning one character of the
/// World; Cid sends nothing from the start on.
class SilentPlayerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ann = &join();
        bob = &join();
        cid = &join();
        setUp(*ann, "Ann");
        setUp(*bob, "Bob");
        setUp(*cid, "Cid");
        for (MessageSink* sink : {ann, bob, cid}) {
            Player& player = world->players.emplace_back();
            player.info = entryOf(*sink);
            player.index = static_cast<std::int32_t>(world->players.size() - 1);
            player.squad.push_back(EntityHandle::of(nettest::CommandTaker::create(player.index)));
        }
        cidId = playerinfo::playerId(entryOf(*cid));
        cidMember = world->players.back().getMemberHandle(0).index;
        server.startGame(true);
        pump();
    }
    static std::size_t countOf(const MessageSink& sink, std::int32_t type) {
        const std::vector<std::int32_t> seen = sink.types();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), type));
    }
    /// Cid's entry in the last GameInfo Ann received.
    PlayerInfo cidSeenByAnn() const {
        for (auto it = ann->messages.rbegin(); it != ann->messages.rend(); ++it) {
            gamemessages::GameInfoMessage info;
            if (!gamemessages::parseGameInfo(it->data(), it->size(), info)) continue;
            for (const PlayerInfo& p : info.players)
                if (playerinfo::playerId(p) == cidId) return p;
            break;
        }
        return PlayerInfo();
    }

    /// Cid stays silent from the stage on; the wait runs out.
    void dropAfterTheWait(bool cidSendsSetup) {
        sendFrom(*ann, setupMessage(0, {}));
        sendFrom(*bob, setupMessage(0, {}));
        if (cidSendsSetup) sendFrom(*cid, setupMessage(0, {}));
        const std::int64_t since = 5000;
        server.dropSilentPlayers(since);
        if (cidSendsSetup) {
            ASSERT_EQ(countOf(*ann, gamemessages::SetupStrings), 1u);
            sendFrom(*ann, gamemessages::typeOnly(gamemessages::Ready));
            sendFrom(*bob, gamemessages::typeOnly(gamemessages::Ready));
            server.dropSilentPlayers(since);
        }

        server.dropSilentPlayers(since + Server::kStartWaitSeconds * 1000 - 1);
        pump();
        EXPECT_FALSE(server.running) << "the wait is not over yet";
        EXPECT_FALSE(cid->lost);

        testsupport::WarningCapture log;
        server.dropSilentPlayers(since + Server::kStartWaitSeconds * 1000);
        pump();
        EXPECT_TRUE(log.contains("Player 3(Cid) sent no")) << "the host's log names the silent player";
        EXPECT_GE(countOf(*cid, gamemessages::Kicked), 1u);
        EXPECT_TRUE(cid->lost) << "its connection is let go";
        PlayerInfo seen = cidSeenByAnn();
        EXPECT_EQ(playerinfo::playerId(seen), cidId) << "every machine keeps Cid's entry, held by the computer";
        EXPECT_EQ(playerinfo::transportId(seen), 0u);
        EXPECT_EQ(playerinfo::human(seen), 0);
    }
    bool firstFrameSaysCidLeft() const {
        return server.pendingFrame.count() == 1 && server.pendingFrame.command(0).opcode == NetCommand::PlayerLeft &&
               server.pendingFrame.command(0).actor == cidMember;
    }

    worldtest::ScopedWorld world;
    MessageSink* ann = nullptr;
    MessageSink* bob = nullptr;
    MessageSink* cid = nullptr;
    std::int32_t cidId = 0;
    std::uint16_t cidMember = 0;
};

TEST_F(SilentPlayerTest, withoutItsSetupStringTheOthersStartAndItPlaysWithAnEmptySquad) {
    dropAfterTheWait(false);
    ASSERT_EQ(countOf(*ann, gamemessages::SetupStrings), 1u) << "the others' squads go out";
    EXPECT_EQ(lastSetupStrings(*ann).size(), 2u) << "none for Cid";
    EXPECT_FALSE(server.running);
    sendFrom(*ann, gamemessages::typeOnly(gamemessages::Ready));
    sendFrom(*bob, gamemessages::typeOnly(gamemessages::Ready));
    EXPECT_TRUE(server.running) << "nobody waits for Cid's Ready";
    EXPECT_EQ(countOf(*bob, gamemessages::Start), 1u);
    EXPECT_EQ(server.pendingFrame.count(), 0u) << "Cid has no squad to leave";
}

TEST_F(SilentPlayerTest, withoutItsReadyTheOthersStartAndItsSquadLeavesInTheFirstFrame) {
    dropAfterTheWait(true);
    EXPECT_TRUE(server.running);
    EXPECT_EQ(countOf(*bob, gamemessages::Start), 1u);
    EXPECT_EQ(countOf(*ann, gamemessages::SetupStrings), 1u);
    EXPECT_TRUE(firstFrameSaysCidLeft()) << "every machine removes its squad at the same tick";
}

TEST_F(SilentPlayerTest, aHeadlessHostWaitsForASilentPlayerInWallTimeWhateverItsGameClockGains) {
    // A headless host's game clock gains 70 ms a frame while its idle frames
    // are a millisecond apart: two seconds of frames are over two minutes of it.
    std::uint32_t wall = 5000;
    platform::setTickSource([&wall] { return wall; });
    std::int64_t game = 0;
    Client host;
    host.server = &server;
    host.localGame = false;
    host.clock = [&game] { return game; };
    sendFrom(*ann, setupMessage(0, {}));
    sendFrom(*bob, setupMessage(0, {}));
    const auto frames = [&](std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            game += 70;
            wall += 1;
            host.tick();
            pump();
        }
    };
    frames(2000);
    EXPECT_FALSE(cid->lost) << "dropped after two seconds";
    wall += static_cast<std::uint32_t>(Server::kStartWaitSeconds * 1000) - 2000 - 10;
    frames(5);
    EXPECT_FALSE(cid->lost) << "dropped before the wait is over";
    frames(10);
    EXPECT_TRUE(cid->lost) << "kept past the wait";
    host.server = nullptr;
    platform::setTickSource(nullptr);
}

TEST_F(SilentPlayerTest, aPlayerLeavingAfterItsSquadSpawnedLeavesInTheFirstFrame) {
    for (MessageSink* sink : {ann, bob, cid}) sendFrom(*sink, setupMessage(0, {}));
    cid->disconnect();
    server.poll();
    pump();
    EXPECT_EQ(playerinfo::transportId(cidSeenByAnn()), 0u);
    sendFrom(*ann, gamemessages::typeOnly(gamemessages::Ready));
    sendFrom(*bob, gamemessages::typeOnly(gamemessages::Ready));
    EXPECT_TRUE(server.running);
    EXPECT_TRUE(firstFrameSaysCidLeft()) << "its squad would stand in the game held by nobody";
}

/// A running game with two players, each owning one character of the World.
class RunningServerTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        a = &join();
        b = &join();
        setUp(*a, "Ann");
        setUp(*b, "Bob");
        firstPlayer = world->players.size();
        for (MessageSink* sink : {a, b}) {
            Player& player = world->players.emplace_back();
            player.info = entryOf(*sink);
            player.index = static_cast<std::int32_t>(world->players.size() - 1);
            nettest::CommandTaker* character = nettest::CommandTaker::create(player.index);
            player.squad.push_back(EntityHandle::of(character));
        }
        runGame();
        pump();
    }
    std::uint16_t characterOf(int player) {
        return world->players[firstPlayer + static_cast<std::size_t>(player)].getMemberHandle(0).index;
    }
    NetCommand order(std::uint16_t actor, std::uint8_t opcode = NetCommand::Stop) const {
        NetCommand c;
        c.opcode = opcode;
        c.actor = actor;
        return c;
    }
    worldtest::ScopedWorld world;
    /// The World's own players come first.
    std::size_t firstPlayer = 0;
    MessageSink* a = nullptr;
    MessageSink* b = nullptr;
};

TEST_F(RunningServerTest, aBatchKeepsOnlyTheSendersOwnCommands) {
    {
        testsupport::WarningCapture warnings;
        sendFrom(*a, gamemessages::commandBatch(nullptr, 0));
        EXPECT_EQ(server.pendingFrame.count(), 0u);
        EXPECT_EQ(warnings.count(), 0u) << "an empty batch is well formed";
    }
    const std::uint16_t own = characterOf(0);
    const std::uint16_t other = characterOf(1);
    NetCommand notANumber = order(own, NetCommand::MoveTo);
    notANumber.position.x = std::nanf("");
    const std::vector<NetCommand> batch = {order(own), order(other), order(own, NetCommand::PlayerLeft), notANumber,
                                           order(0),   order(60000), order(own, NetCommand::Crouch)};
    sendFrom(*a, gamemessages::commandBatch(batch.data(), static_cast<std::uint16_t>(batch.size())));
    ASSERT_EQ(server.pendingFrame.count(), 2u);
    EXPECT_EQ(server.pendingFrame.command(0), order(own));
    EXPECT_EQ(server.pendingFrame.command(1), order(own, NetCommand::Crouch));

    const std::vector<NetCommand> othersOnly = {order(other), order(other, NetCommand::Crouch)};
    sendFrom(*a, gamemessages::commandBatch(othersOnly.data(), 2));
    EXPECT_EQ(server.pendingFrame.count(), 2u) << "a batch for another player's characters adds nothing";
}

TEST_F(RunningServerTest, aFrameStopsCollectingAtOneThousandCommands) {
    testsupport::WarningCapture warnings;
    const std::vector<NetCommand> batch(700, order(characterOf(0)));
    sendFrom(*a, gamemessages::commandBatch(batch.data(), 700));
    sendFrom(*a, gamemessages::commandBatch(batch.data(), 700));
    EXPECT_EQ(server.pendingFrame.count(), 1000u);
    EXPECT_TRUE(warnings.contains("frame full"));
}

TEST_F(RunningServerTest, characterDataIsTakenOnlyForTheSendersOwnCharacter) {
    const Bytes delta = {'<', 'c', 'd', '>'};
    sendFrom(*a, gamemessages::characterData(characterOf(1), delta));
    EXPECT_TRUE(server.pendingFrame.blocks().empty());
    sendFrom(*a, gamemessages::characterData(0, delta));
    EXPECT_TRUE(server.pendingFrame.blocks().empty());
    const Bytes own = gamemessages::characterData(characterOf(0), delta);
    sendFrom(*a, own);
    ASSERT_EQ(server.pendingFrame.blocks().size(), 1u);
    EXPECT_EQ(server.pendingFrame.blocks()[0], own);

    server.resetLobby();
    sendFrom(*a, own);
    EXPECT_TRUE(server.pendingFrame.blocks().empty()) << "not while the game does not run";
}

TEST_F(RunningServerTest, aTabClickIsTakenOnlyForTheSendersOwnMember) {
    testsupport::WarningCapture warnings;
    const EntityHandle own = theWorld->handleOfSlot(characterOf(0));
    const EntityHandle other = theWorld->handleOfSlot(characterOf(1));
    sendFrom(*a, gamemessages::rightClickOnTabBlock(other));
    sendFrom(*a, gamemessages::rightClickOnTabBlock(EntityHandle()));
    EXPECT_TRUE(server.pendingFrame.blocks().empty()) << "another player's member or nobody";
    Bytes longer = gamemessages::rightClickOnTabBlock(own);
    longer.push_back(0);
    sendFrom(*a, longer);
    EXPECT_TRUE(server.pendingFrame.blocks().empty());
    EXPECT_EQ(warnings.count(), 1u);

    const Bytes click = gamemessages::rightClickOnTabBlock(own);
    sendFrom(*a, click);
    ASSERT_EQ(server.pendingFrame.blocks().size(), 1u);
    EXPECT_EQ(server.pendingFrame.blocks()[0], click);
}

TEST_F(RunningServerTest, aSelectionPassesOnOnlyTheSendersOwnMembers) {
    const EntityHandle own = world->players[firstPlayer].getMemberHandle(0);
    const EntityHandle other = world->players[firstPlayer + 1].getMemberHandle(0);
    {
        testsupport::WarningCapture warnings;
        const Bytes cut = {0xE9, 0x03, 0, 0, 1, 0, 5};
        sendFrom(*a, cut);
        EXPECT_TRUE(warnings.contains("selection of 7 bytes"));
    }
    sendFrom(*a, gamemessages::selectionBlock({{other, true}}));
    EXPECT_TRUE(server.pendingFrame.blocks().empty()) << "another player's members only";
    sendFrom(*a, gamemessages::selectionBlock({{own, true}, {other, true}, {EntityHandle{0, 0}, true}}));
    ASSERT_EQ(server.pendingFrame.blocks().size(), 1u);
    EXPECT_EQ(server.pendingFrame.blocks()[0], gamemessages::selectionBlock({{own, true}}));

    server.resetLobby();
    sendFrom(*a, gamemessages::selectionBlock({{own, false}}));
    EXPECT_EQ(server.pendingFrame.blocks().size(), 0u) << "not while the game does not run";
}

TEST_F(RunningServerTest, aSpeechPartnerPassesOnOnlyForTheSendersOwnPlayer) {
    const EntityHandle partner = world->players[firstPlayer + 1].getMemberHandle(0);
    const auto own = static_cast<std::int32_t>(firstPlayer);
    sendFrom(*a, gamemessages::speechPartnerBlock(own + 1, partner));
    sendFrom(*a, gamemessages::speechPartnerBlock(own + 50, partner));
    EXPECT_TRUE(server.pendingFrame.blocks().empty()) << "another player's or no player's partner";
    {
        testsupport::WarningCapture warnings;
        Bytes cut = gamemessages::speechPartnerBlock(own, partner);
        cut.pop_back();
        sendFrom(*a, cut);
        EXPECT_TRUE(warnings.contains("speech partner of 11 bytes"));
    }
    const Bytes talk = gamemessages::speechPartnerBlock(own, partner);
    sendFrom(*a, talk);
    ASSERT_EQ(server.pendingFrame.blocks().size(), 1u);
    EXPECT_EQ(server.pendingFrame.blocks()[0], talk);
}

TEST_F(RunningServerTest, aPlayerLeavingTheRunningGameStaysComputerHeldAndTheNextFrameSaysSo) {
    const std::int32_t bobId = playerinfo::playerId(entryOf(*b));
    const NetworkPlayerId bobTransport = idOf(*b);
    b->disconnect();
    server.poll();
    PlayerInfo* entry = server.findByPlayerId(bobId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(playerinfo::transportId(*entry), 0u);
    EXPECT_EQ(playerinfo::human(*entry), 0);
    EXPECT_EQ(server.findByTransport(bobTransport), nullptr);
    ASSERT_EQ(server.pendingFrame.count(), 1u);
    EXPECT_EQ(server.pendingFrame.command(0).opcode, NetCommand::PlayerLeft);
    EXPECT_EQ(server.pendingFrame.command(0).actor, characterOf(1));
}

TEST_F(RunningServerTest, aPlayerWhoWatchesLeavingTheRunningGameIsNamedInTheNextFrameByItsId) {
    const std::int32_t bobId = playerinfo::playerId(entryOf(*b));
    world->players[firstPlayer + 1].squad.clear();
    b->disconnect();
    server.poll();
    ASSERT_EQ(server.pendingFrame.count(), 1u) << "every machine hears that Bob left";
    const NetCommand leave = server.pendingFrame.command(0);
    EXPECT_EQ(leave.opcode, NetCommand::PlayerLeft);
    EXPECT_EQ(leave.actor, 0u) << "no member to name";
    EXPECT_TRUE(leave.flag(0));
    EXPECT_EQ(leave.value(), static_cast<std::uint32_t>(bobId));
}

TEST_F(RunningServerTest, framesGoOutEveryFrameIntervalFromTickOne) {
    for (const std::int32_t interval : {4, 16}) {
        SCOPED_TRACE(interval);
        server.resetLobby();
        runGame();
        server.frameInterval = interval;
        a->messages.clear();
        std::vector<std::int32_t> frameTicks;
        for (int i = 0; i < 2 * interval + 1; ++i) {
            server.tick(0.0f, true, 0);
            pump();
            for (const Bytes& m : a->messages) {
                CommandFrame frame;
                if (gamemessages::typeOf(m.data(), m.size()) == gamemessages::Frame &&
                    frame.setFromPacket(m.data(), m.size())) {
                    frameTicks.push_back(frame.tick());
                    EXPECT_EQ(frame.nextTick(), frame.tick() + interval);
                }
            }
            a->messages.clear();
        }
        EXPECT_EQ(frameTicks, (std::vector<std::int32_t>{1, 1 + interval, 1 + 2 * interval}));
    }
}

TEST_F(RunningServerTest, aLongFrameAdvancesAMultiplayerServerByOneTickOnly) {
    world->multiplayer = 1;
    server.tick(5.0f, false, 0);
    EXPECT_EQ(server.serverTick, 1);
    world->multiplayer = 0;
    server.tick(5.0f, false, 0);
    // The step is capped at the World's maximum frame step.
    EXPECT_EQ(server.serverTick, static_cast<std::int32_t>(std::ceil((server.time) / world->tickLength)));
    EXPECT_GT(server.serverTick, 1);
}

TEST_F(RunningServerTest, chatIsRelayedWithTheSendersIdentifierToItsAddressees) {
    entryOf(*b).team = 2;
    gamemessages::ChatMessage chat;
    chat.type = gamemessages::ChatAll;
    chat.sender = 55;
    chat.text = "hi";
    a->messages.clear();
    b->messages.clear();
    sendFrom(*a, gamemessages::chat(chat));
    gamemessages::ChatMessage heard;
    ASSERT_EQ(b->messages.size(), 1u);
    ASSERT_TRUE(gamemessages::parseChat(b->messages[0].data(), b->messages[0].size(), heard));
    EXPECT_EQ(heard.sender, playerinfo::playerId(entryOf(*a)));
    EXPECT_EQ(heard.text, "hi");
    EXPECT_EQ(a->messages.size(), 1u) << "the sender hears its own line";

    chat.type = gamemessages::ChatTeam;
    chat.recipient = 2;
    a->messages.clear();
    b->messages.clear();
    sendFrom(*a, gamemessages::chat(chat));
    EXPECT_TRUE(a->messages.empty());
    EXPECT_EQ(b->messages.size(), 1u);

    chat.type = gamemessages::ChatDirect;
    b->messages.clear();
    sendFrom(*a, gamemessages::chat(chat));
    EXPECT_TRUE(b->messages.empty()) << "a direct line with a recipient goes nowhere";

    Bytes lying = gamemessages::chat(chat);
    wire::putU16(lying.data() + 10, 50);
    chat.type = gamemessages::ChatAll;
    sendFrom(*a, lying);
    EXPECT_TRUE(b->messages.empty()) << "a text length beyond the message";
}

TEST(ServerClockTest, theSavedClockReadsBack) {
    Server server;
    server.time = 12.5f;
    server.tickLength = 0.07f;
    server.nextTickTime = 12.6f;
    server.serverTick = 180;
    server.nextFrameTick = 181;
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        server.writeSaveState(out);
    }
    auto in = makeRef<RamFile>();
    in->openReadOnly(file->text().c_str(), static_cast<std::int32_t>(file->text().length()));
    BIStream stream(true, in.get());
    Server back;
    EXPECT_EQ(back.readSaveState(stream), 181);
    EXPECT_EQ(back.time, 12.5f);
    EXPECT_EQ(back.nextTickTime, 12.6f);
    EXPECT_EQ(back.serverTick, 180);
}

}  // namespace
