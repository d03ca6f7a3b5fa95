// What the client does with each server message: version, game info, start
// seed, out-of-sync reports and chat, the chat line markup, and messages
// whose bytes do not match their own counts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/Language.h"
#include "engine/exception/Exception.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/ClientTestSupport.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using gamemessages::Bytes;

/// Keeps what the screens are told.
class ChatWatcher : public ClientWindow {
public:
    // Creating a watcher is all a test does to be told of events; it is built on the client whose
    // messages it should see.
    explicit ChatWatcher(Client& client) : ClientWindow(client) {}
    // The four lists grow together, so one index describes one chat line: the marked-up body, the
    // full line with its head, the sender and the team flag.
    void onChatMessage(std::int32_t playerId, const String& body, const String& line, bool team) override {
        bodies.emplace_back(body.c_str());
        lines.emplace_back(line.c_str());
        senders.push_back(playerId);
        teams.push_back(team);
    }
    void onGameStarting() override { ++starting; }
    void onPlayerLeft(std::int32_t playerId) override { left.push_back(playerId); }
    // Kept apart from the ordinary lines, so a test can tell whether a chat was spoken by an
    // entity or shown as a line.
    void onEntityChatMessage(std::int32_t playerId, EntityHandle speaker, const String& text) override {
        spoken.emplace_back(text.c_str());
        speakers.push_back(speaker);
        senders.push_back(playerId);
    }
    std::vector<std::string> spoken;
    std::vector<EntityHandle> speakers;
    std::vector<std::string> bodies;
    std::vector<std::string> lines;
    // Filled by ordinary lines and by spoken ones alike, so its index matches lines or spoken only
    // while a test uses just one kind.
    std::vector<std::int32_t> senders;
    std::vector<bool> teams;
    std::vector<std::int32_t> left;
    int starting = 0;
};

class ClientReceiveTest : public nettest::JoinedClientTest {
protected:
    // The interface texts are shared by the whole program. They are copied before being cleared,
    // and the destructor puts the copy back.
    ClientReceiveTest() : savedTexts_(Language::interfaceTexts) {
        Language::interfaceTexts.clear();
        // The tests compare whole messages, so they bring their own short texts and do not depend
        // on the wording of an installed language.
        EXPECT_TRUE(Language::interfaceTexts.parse(
            "chatWindow_team = \"[team] \" out_of_sync = \"<player> is out of sync\" my_out_of_sync = \"you are\"",
            String("t")));
        // Both boxes are replaced by lists, so a test can count what would have been shown and
        // nothing waits for a user.
        client.errorBox = [this](const Exception& error) { errors.emplace_back(error.getMessage().c_str()); };
        client.messageBox = [this](const String& text) { boxes.emplace_back(text.c_str()); };
    }
    ~ClientReceiveTest() override { Language::interfaceTexts = savedTexts_; }

    void deliver(const Bytes& message) {
        client.receiveMessage(message.data(), static_cast<std::uint32_t>(message.size()), 0);
    }
    // The colour and name are set because the chat head and the out-of-sync text are built from
    // the list entry.
    static PlayerInfo entry(std::int32_t id, const char* name, std::int32_t colour) {
        PlayerInfo p;
        playerinfo::setPlayerId(p, id);
        p.setName(String(name));
        p.colourIndex = colour;
        p.inUse = 1;
        return p;
    }
    // Types 300, 301 and 302 are used here for a direct, a team and a public line. The speaker
    // stays at its default; a test that needs one fills the message itself.
    static Bytes chat(std::int32_t type, std::int32_t sender, std::uint16_t recipient, const std::string& text) {
        gamemessages::ChatMessage m;
        m.type = type;
        m.sender = sender;
        m.recipient = recipient;
        m.text = text;
        return gamemessages::chat(m);
    }

    std::vector<std::string> errors;
    std::vector<std::string> boxes;

private:
    Dictionary savedTexts_;
};

TEST_F(ClientReceiveTest, chatLinesShowPeerTextLiterallyWithTheSendersHeadWhenListed) {
    // The name itself holds a colour tag, so a head that copied it unchanged would recolour the
    // line.
    client.players = {entry(5, "<col:255>Eve", 3)};
    ChatWatcher screen(client);
    struct Case {
        const char* name;
        Bytes message;
        std::string body;
        bool headed;
        bool team;
    };
    const Case cases[] = {
        {"a sender missing from the list shows the body alone", chat(302, 9, 0, "hi"), "<p+>hi<p->", false, false},
        {"a closing tag in the text cannot end the plain run", chat(302, 9, 0, "a<p->b"), "<p+>a<\tp->b<p->", false,
         false},
        {"a listed sender to everybody", chat(302, 5, 0, "yo"), "<p+>yo<p->", true, false},
        {"a team line", chat(301, 5, 2, "go"), "<p+>go<p->", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One watcher serves all cases, so its lists are emptied before each delivery; the check
        // for exactly one line depends on it.
        screen.lines.clear();
        screen.bodies.clear();
        screen.teams.clear();
        deliver(c.message);
        // Stops here if no line came, because the checks below read element 0.
        ASSERT_EQ(screen.lines.size(), 1u);
        EXPECT_EQ(screen.bodies[0], c.body);
        EXPECT_EQ(screen.teams[0], c.team);
        // Without a list entry there is no name or colour to build a head from, so the line has to
        // equal the body exactly.
        if (!c.headed) {
            EXPECT_EQ(screen.lines[0], c.body);
            continue;
        }
        // The name is quoted: "<<" shows a "<", so its own tag is never markup.
        const std::string& line = screen.lines[0];
        EXPECT_NE(line.find("<<col:255>Eve:"), std::string::npos) << line;
        // The first place where the tag occurs must be the one just behind the extra "<". A
        // smaller position would mean that an unquoted copy stands earlier in the line.
        EXPECT_EQ(line.find("<col:255>Eve"), line.find("<<col:255>Eve") + 1) << line;
        // Six characters are the line break and the five of "<col:", so the head starts on a new
        // line with the sender's colour.
        EXPECT_EQ(line.substr(0, 6), "\n<col:");
        EXPECT_EQ(line.find("[team] ") != std::string::npos, c.team) << line;
        // The body closes the line unchanged, whatever the length of the head before it.
        EXPECT_EQ(line.substr(line.size() - c.body.size()), c.body);
    }
    // The log keeps the text of the earlier cases too, each body followed by a line break.
    EXPECT_NE(std::string(client.chatLog.c_str()).find("<p+>hi<p->\n"), std::string::npos);
}

TEST_F(ClientReceiveTest, anEntitySpeaksAPeersChatOnlyWhenItIsThatPeersOwn) {
    worldtest::makePlayers(*world, 3, {1, 2});
    // Chat names its sender by network id, while units belong to a world player. These two lines
    // tie them together: sender 5 is world player 1 and sender 6 is world player 2.
    world->players[1].info.networkId = 5;
    world->players[2].info.networkId = 6;
    worldtest::TestUnit* own = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
    worldtest::TestUnit* other = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 12.0f));
    // Ownership decides the outcome: own belongs to player 1, who is Eve with id 5, and other to
    // player 2, who is Bob with id 6.
    worldtest::give(*world, own, 1);
    worldtest::give(*world, other, 2);
    client.players = {entry(5, "Eve", 3), entry(6, "Bob", 4)};
    ChatWatcher screen(client);
    // Builds the message by hand because the chat helper has no parameter for the speaker.
    const auto spokenBy = [&](std::int32_t sender, EntityHandle speaker, const char* text) {
        gamemessages::ChatMessage m;
        m.type = 302;
        m.sender = sender;
        m.speaker = speaker;
        m.text = text;
        deliver(gamemessages::chat(m));
    };
    spokenBy(5, own->getHandle(), "mine");
    ASSERT_EQ(screen.spoken.size(), 1u);
    EXPECT_EQ(screen.spoken[0], "mine");
    EXPECT_EQ(screen.speakers[0], own->getHandle());
    // A chat spoken by an entity is reported that way alone and does not also appear as an
    // ordinary line.
    EXPECT_TRUE(screen.lines.empty());
    // Naming the other side's unit makes no one else speak: it is the sender's own line.
    spokenBy(5, other->getHandle(), "<col:-65536>theirs");
    // Still one, from the first message: the refused speaker adds nothing here, and the text turns
    // up as a line under Eve's name instead.
    EXPECT_EQ(screen.spoken.size(), 1u);
    ASSERT_EQ(screen.lines.size(), 1u);
    EXPECT_NE(screen.lines[0].find("Eve:"), std::string::npos) << screen.lines[0];
    EXPECT_NE(std::string(client.chatLog.c_str()).find("theirs"), std::string::npos);
    // A gone entity too.
    spokenBy(6, EntityHandle{999, 1}, "lost");
    EXPECT_EQ(screen.spoken.size(), 1u);
    EXPECT_EQ(screen.lines.size(), 2u);
}

TEST_F(ClientReceiveTest, aDirectChatWithARecipientShowsNothing) {
    ChatWatcher screen(client);
    // Type 300 with recipient 4 from a sender who is not listed: neither a head nor a bare body
    // may appear.
    deliver(chat(300, 9, 4, "psst"));
    EXPECT_TRUE(screen.lines.empty());
}

TEST_F(ClientReceiveTest, chatColoursLightenDarkPlayerColoursAndClampTheirChannels) {
    // All three channels of a dark grey rise from 0.1 to 0.4. The comparison allows a small error
    // because such float sums are not exact.
    const ColorVector dark = Client::chatColour(ColorVector(0.1f, 0.1f, 0.1f));
    EXPECT_NEAR(dark.r, 0.4f, 1e-6f);
    EXPECT_NEAR(dark.g, 0.4f, 1e-6f);
    EXPECT_NEAR(dark.b, 0.4f, 1e-6f);
    // One strong channel is enough to leave the colour alone: red stays 0.6 and green is not
    // lifted from 0.
    const ColorVector bright = Client::chatColour(ColorVector(0.6f, 0.0f, 0.0f));
    EXPECT_EQ(bright.r, 0.6f);
    EXPECT_EQ(bright.g, 0.0f);
    // Red 1.5 is held at FF and green -0.2 at 00. Blue gives 0.5 * 255 = 127.5, cut to 127 or 7F,
    // and the top byte is a full FF.
    EXPECT_EQ(Client::colourWord(1.5f, -0.2f, 0.5f), 0xFFFF007Fu);
    // 0.4 * 255 is 102, which is 66 in hexadecimal, for each of the three channels.
    EXPECT_EQ(Client::colourWord(0.4f, 0.4f, 0.4f), 0xFF666666u);
}

TEST_F(ClientReceiveTest, twoOutOfSyncReportsForOnePlayerShowOneBox) {
    client.players = {entry(5, "Eve", 1), entry(7, "Me", 2)};
    // The client's own id selects the second text, so the report about 7 reads "you are" and not
    // "Me is out of sync".
    playerinfo::setPlayerId(client.ownPlayer, 7);
    deliver(gamemessages::typeAndValue(gamemessages::OutOfSync, 5));
    deliver(gamemessages::typeAndValue(gamemessages::OutOfSync, 5));
    deliver(gamemessages::typeAndValue(gamemessages::OutOfSync, 7));
    deliver(gamemessages::typeAndValue(gamemessages::OutOfSync, 99));
    // Four reports give two boxes: the repeat for 5 is swallowed, and 99 is in nobody's list
    // entry, so there is no name to show.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Eve is out of sync", "you are"}));
}

TEST_F(ClientReceiveTest, aStartSeedBeforeAnyGameInfoJoinsAndKeepsTheStartingByteUnset) {
    ChatWatcher screen(client);
    deliver(gamemessages::typeAndValue(gamemessages::StartSeed, 1234));
    EXPECT_TRUE(client.joined);
    // 255 marks that no game info has said yet whether the server was starting; a game info with
    // the flag set stores 1 here.
    EXPECT_EQ(client.serverStartingAtJoin, 255);
    EXPECT_EQ(client.settings.firstField, 1234);
    EXPECT_EQ(screen.starting, 1);
    // The recording keeps the whole message: four bytes of type and four of seed.
    EXPECT_EQ(client.recording.startSeed.size(), 8u);
}

TEST_F(ClientReceiveTest, aVersionOtherThanTwoShowsTheErrorAndClosesWithCancel) {
    Bytes wrong = gamemessages::version(4);
    // Byte 8 holds the version, behind the type and the player id. The rest of the message stays
    // valid, so the number alone causes the refusal.
    wire::putI32(wrong.data() + 8, 3);
    deliver(wrong);
    EXPECT_EQ(errors, std::vector<std::string>{"net_incorrectVersion"});
    EXPECT_TRUE(client.isClosing());
    EXPECT_EQ(client.closeResult, StandInScreen::kCancel);
    // The id is taken even from a message whose version is refused.
    EXPECT_EQ(playerinfo::playerId(client.ownPlayer), 4);
    server.poll();
    // The server has to be polled first, or a setup already on its way would go unnoticed.
    EXPECT_EQ(server.count(gamemessages::PlayerSetup), 0u);
}

TEST_F(ClientReceiveTest, theRightVersionAnswersWithThePlayerSetup) {
    deliver(gamemessages::version(4));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(client.ownPlayerId, 4);
    server.poll();
    EXPECT_EQ(server.count(gamemessages::PlayerSetup), 1u);
}

TEST_F(ClientReceiveTest, gameInfoReplacesThePlayersButKeepsTheTypedName) {
    playerinfo::setPlayerId(client.ownPlayer, 2);
    client.ownPlayer.setName(String("Zed"));
    gamemessages::GameInfoMessage info;
    info.missionPath = String("missions/a.mis");
    info.starting = true;
    // The server lists the own player as "Zed(2)" with colour 5. The client takes over the colour
    // but keeps the name as typed, without the added number.
    info.players = {entry(1, "Host", 0), entry(2, "Zed(2)", 5)};
    deliver(gamemessages::gameInfo(info));
    ASSERT_EQ(client.players.size(), 2u);
    EXPECT_STREQ(client.missionPath.c_str(), "missions/a.mis");
    EXPECT_STREQ(client.ownPlayer.nameText().c_str(), "Zed");
    EXPECT_EQ(client.ownPlayer.colourIndex, 5);
    EXPECT_EQ(client.serverStartingAtJoin, 1);

    // Cut short of its entries: the path and settings still count, the list is empty.
    Bytes shortInfo = gamemessages::gameInfo(info);
    shortInfo.resize(shortInfo.size() - 1);
    info.missionPath = String("missions/b.mis");
    Bytes other = gamemessages::gameInfo(info);
    // One byte less makes the last entry incomplete. No part of the list is used then, not even
    // the first entry, which is still whole.
    other.resize(other.size() - 1);
    deliver(other);
    EXPECT_TRUE(client.players.empty());
    EXPECT_STREQ(client.missionPath.c_str(), "missions/b.mis");
}

TEST_F(ClientReceiveTest, aPlayerTheServerLetGoWhileTheGameStartsIsNamedInTheLog) {
    ChatWatcher screen(client);
    client.started = false;
    gamemessages::GameInfoMessage info;
    info.starting = true;
    PlayerInfo cid = entry(3, "Cid", 4);
    playerinfo::setTransportId(cid, 77);
    info.players = {entry(1, "Host", 0), cid};
    // Both players have a transport id other than zero at first, so the later change to zero on
    // one of them stands out.
    playerinfo::setTransportId(info.players[0], 11);
    deliver(gamemessages::gameInfo(info));
    // Joins the client, so the game infos that follow arrive while the game is starting.
    deliver(gamemessages::typeAndValue(gamemessages::StartSeed, 1));
    // The same list again changes nobody's connection.
    deliver(gamemessages::gameInfo(info));
    EXPECT_TRUE(screen.left.empty());

    testsupport::WarningCapture log;
    // Only the transport id changes; id, name and colour stay. The client notices the departure by
    // comparing this entry with the one it already holds, where the id was 77.
    playerinfo::setTransportId(info.players[1], 0);
    deliver(gamemessages::gameInfo(info));
    EXPECT_TRUE(log.contains("Player 3(Cid) left before the game started"));
    EXPECT_EQ(screen.left, std::vector<std::int32_t>{3});
    ASSERT_EQ(client.players.size(), 2u) << "its entry stays: it spawns with an empty squad";
}

TEST_F(ClientReceiveTest, damagedMessagesAreDroppedWithAWarningAndChangeNothing) {
    struct Case {
        const char* name;
        Bytes message;
    };
    Bytes longChat = chat(302, 1, 0, "abc");
    longChat.push_back('x');
    Bytes shortChat = chat(302, 1, 0, "abc");
    shortChat.pop_back();
    Bytes hugeCount = gamemessages::setupStrings({Bytes{1, 2, 3, 4}});
    // Byte 4 is the number of setup strings. The largest signed value is far more than four bytes
    // can hold, and multiplying it by an entry's size would overflow 32 bits.
    wire::putI32(hugeCount.data() + 4, 0x7FFFFFFF);
    Bytes shortVersion = gamemessages::version(1);
    shortVersion.resize(12);
    const Case cases[] = {
        {"a version of 12 bytes", shortVersion},
        {"a game info shorter than its fixed part", Bytes(100, 0)},
        {"a start seed of 5 bytes", Bytes{203, 0, 0, 0, 1}},
        {"an out-of-sync report of 12 bytes", Bytes{207, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"a chat longer than its length", longChat},
        {"a chat shorter than its length", shortChat},
        {"setup strings counting more than they hold", hugeCount},
    };
    gamemessages::GameInfoMessage zero;
    // Copied rather than referenced because the message may be changed below and the table is
    // constant.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes(100, 0) has a type of zero; this gives it the game info type 201, so the message
        // reaches the length check meant for it.
        if (c.message.size() >= 4 && wire::getI32(c.message.data()) == 0) wire::putI32(c.message.data(), 201);
        // Joined and with one player listed, so a message is dropped for its damage and not for
        // arriving too early, and a wrongly replaced list would show.
        client.joined = true;
        client.players = {entry(5, "Eve", 1)};
        ChatWatcher screen(client);
        testsupport::WarningCapture warnings;
        deliver(c.message);
        EXPECT_EQ(warnings.count(), 1u);
        EXPECT_TRUE(screen.lines.empty());
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(client.players.size(), 1u);
        // An accepted start seed would have stored its value here, as it does in the test for a
        // good one.
        EXPECT_EQ(client.settings.firstField, 0);
        EXPECT_TRUE(client.receivedSetup.empty());
    }
}

TEST_F(ClientReceiveTest, aStartBeforeJoiningIsIgnored) {
    client.started = false;
    deliver(gamemessages::typeOnly(gamemessages::Start));
    EXPECT_FALSE(client.started);
    client.joined = true;
    // The same message again with only the join changed, which shows that joining is what makes it
    // count.
    deliver(gamemessages::typeOnly(gamemessages::Start));
    EXPECT_TRUE(client.started);
}

struct SpoiledSetting {
    const char* what;
    // A plain function pointer; the lambdas below capture nothing and so convert to it.
    void (*spoil)(GameSettings&);
};
// Each entry spoils one float and leaves the others at their defaults, so a refusal points to that
// one. NaN needs its own cases because both "less than" and "greater than" are false for it, while
// 1e30 is finite and is caught only by a range check.
const SpoiledSetting kSpoiledSettings[] = {
    {"hour 1e30", [](GameSettings& g) { g.timeOfDay = 1e30f; }},
    {"hour NaN", [](GameSettings& g) { g.timeOfDay = std::nanf(""); }},
    {"speed infinite", [](GameSettings& g) { g.ctbSpeed = HUGE_VALF; }},
    {"time limit negative", [](GameSettings& g) { g.gameTimeLimit = -5.0f; }},
    {"friendly fire NaN", [](GameSettings& g) { g.friendlyFire = -std::nanf(""); }},
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SpoiledSettingsTest : public ClientReceiveTest, public ::testing::WithParamInterface<SpoiledSetting> {};

TEST_P(SpoiledSettingsTest, aFloatThatIsNotANumberInRangeRefusesTheGameInfo) {
    GameSettings sent;
    GetParam().spoil(sent);
    gamemessages::GameInfoMessage info;
    info.missionPath = String("missions/a.mis");
    info.settings = sent.toBytes();
    deliver(gamemessages::gameInfo(info));
    EXPECT_EQ(errors, std::vector<std::string>{"net_badSettings"});
    EXPECT_TRUE(client.isClosing());
    // The path stands in the same message as the bad float, so the settings have to be checked
    // before anything is stored.
    EXPECT_TRUE(client.missionPath.empty()) << "nothing of it was taken";
}

INSTANTIATE_TEST_SUITE_P(EachFloat, SpoiledSettingsTest, ::testing::ValuesIn(kSpoiledSettings));

TEST_F(ClientReceiveTest, settingsInRangeAreTaken) {
    GameSettings sent;
    // 13.5 has an exact binary form, so it comes back from the bytes unchanged and can be compared
    // for equality. The untouched defaults have to pass the range check too.
    sent.timeOfDay = 13.5f;
    gamemessages::GameInfoMessage info;
    info.settings = sent.toBytes();
    deliver(gamemessages::gameInfo(info));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(client.settings.timeOfDay, 13.5f);
}

TEST_F(ClientReceiveTest, aKickDetachesShowsItsErrorAndCloses) {
    deliver(gamemessages::typeOnly(gamemessages::Kicked));
    EXPECT_EQ(errors, std::vector<std::string>{"net_kicked"});
    // After a kick the client has no connection left and closes with the cancel result, the same
    // one a wrong version gives.
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.closeResult, StandInScreen::kCancel);
}

}  // namespace
