// Mission entry and spawning: the three spawning passes and their flags,
// the character blobs of the setup strings (what another machine may name),
// the characters the squad selection offers, the mission path a server may
// name, and Ready going out once after the view settles.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/ClientTestSupport.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/MissionFile.h"
#include "game/world/tests/CampaignScope.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using gamemessages::Bytes;

/// A client whose World spawns as a test says and records every attempt.
class SpawnRecorder : public Client {
public:
    // Notes the attempt before deciding, so refused calls are recorded as well. Each refusal uses
    // up one from the player's entry in refusals: with {3, 2}, player 3 is refused twice and
    // spawns at the third call.
    bool spawnPlayer(const PlayerInfo& entry, World::SquadList& squad, bool exactSlot, bool requireTeam) override {
        const std::int32_t id = playerinfo::playerId(entry);
        attempts.emplace_back(id, exactSlot, requireTeam);
        squadSizes.emplace_back(id, squad.size());
        // The map's operator[] creates a zero for an id the test did not list, so such a player
        // spawns at the first attempt.
        std::int32_t& left = refusals[id];
        if (left > 0) {
            --left;
            return false;
        }
        return true;
    }
    // Hands back an empty handle and loads nothing: the tests look at which paths were offered and
    // in what order, so the files need not be real characters or even exist.
    EntityHandle loadSquadCandidate(const String& path) override {
        offered.emplace_back(path.c_str());
        return EntityHandle();
    }
    // Player id, exactSlot and requireTeam of each call, in call order.
    std::vector<std::tuple<std::int32_t, bool, bool>> attempts;
    // Player id and the squad's size at the moment of the call. It grows in step with attempts, so
    // the same index means the same call.
    std::vector<std::pair<std::int32_t, std::size_t>> squadSizes;
    std::map<std::int32_t, std::int32_t> refusals;
    std::vector<std::string> offered;
};

// Slot and team keep the defaults of PlayerInfo; a test that depends on them sets them itself.
PlayerInfo entry(std::int32_t id) {
    PlayerInfo p;
    playerinfo::setPlayerId(p, id);
    p.inUse = 1;
    return p;
}

// In these tests kind 0 carries the character file's own bytes and kind 1 the path of a ready-made
// character. The size goes along explicitly, so zero bytes inside the string survive.
Bytes blob(std::uint8_t kind, const std::string& bytes) {
    return gamemessages::characterBlob(kind, bytes.data(), bytes.size());
}

/// One player's setup string as the server relays it.
Bytes setupString(std::int32_t playerId, const std::vector<Bytes>& blobs) {
    wire::Writer out;
    // The layout is the player id, the number of blobs, then each blob as its length and bytes.
    // The count therefore sits at byte 4, which the damaged-list test relies on when it overwrites
    // it.
    out.i32(playerId).i32(static_cast<std::int32_t>(blobs.size()));
    for (const Bytes& b : blobs) out.i32(static_cast<std::int32_t>(b.size())).raw(b.data(), b.size());
    return out.bytes;
}

class ClientMissionTest : public ::testing::Test {
protected:
    ClientMissionTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        StandInScreen::resetForTests();
    }
    // A destructor's body runs before the members are destroyed, so the file manager lets go of
    // the search path while the temporary drive still exists.
    ~ClientMissionTest() override {
        StandInScreen::resetForTests();
        fileManager().resetForTests();
    }
    // Goes through receiveMessage rather than calling the spawning directly, so the message checks
    // and the joined test are exercised too.
    void deliverSetup(const std::vector<Bytes>& strings) {
        const Bytes message = gamemessages::setupStrings(strings);
        client.receiveMessage(message.data(), static_cast<std::uint32_t>(message.size()), 0);
    }

    // The order of these members matters: the client is built last and destroyed first, so the
    // world and the drive exist for the whole of its life.
    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
    SpawnRecorder client;
};

TEST_F(ClientMissionTest, theThreeSpawningPassesRunInOrderWithWeakerFlags) {
    client.players = {entry(1), entry(2), entry(3)};
    // Player 2 fails one pass and player 3 two. The first pass tries all three with both flags,
    // the second retries 2 and 3 without the exact slot, and the third retries 3 with the team
    // rule dropped as well. A player who has spawned is not tried again.
    client.refusals = {{2, 1}, {3, 2}};
    client.spawnPlayers();
    using A = std::tuple<std::int32_t, bool, bool>;
    EXPECT_EQ(client.attempts, (std::vector<A>{A{1, true, true}, A{2, true, true}, A{3, true, true}, A{2, false, true},
                                               A{3, false, true}, A{3, false, false}}));
    EXPECT_TRUE(client.spawned);
}

TEST_F(ClientMissionTest, aThirdRefusalEndsTheEntryWithMissionSpawnpl) {
    client.players = {entry(1), entry(2)};
    // Three refusals use up all three passes, so no weaker rule is left to try for player 2.
    client.refusals = {{2, 3}};
    try {
        client.spawnPlayers();
        // Without this the test would pass silently if spawnPlayers returned normally.
        FAIL() << "no exception";
    } catch (const XRuntime& error) {
        EXPECT_STREQ(error.getMessage().c_str(), "mission_spawnpl");
    }
    // The flag has to stay false although player 1 did spawn: the entry counts as a whole.
    EXPECT_FALSE(client.spawned);
}

TEST_F(ClientMissionTest, aLocalGamesFirstPlayerTakesSlotOneAndTeamOne) {
    client.localGame = true;
    // Slot 6 and team 3 differ from the expected 1 and 1, so the check can succeed only if
    // spawnPlayers overwrites both in the client's own list.
    PlayerInfo only = entry(4);
    only.slot = 6;
    only.team = 3;
    client.players = {only};
    client.spawnPlayers();
    EXPECT_EQ(client.players.front().slot, 1);
    EXPECT_EQ(client.players.front().team, 1);
}

TEST_F(ClientMissionTest, aRunningCampaignSuppliesTheLocalSquadInTheFirstPassOnly) {
    worldtest::CampaignScope scope;
    scope.campaign.coreMissions.resize(1);
    // The files are empty; only their number matters, because the recorder notes the size of the
    // squad it is given.
    for (int i = 0; i < 3; ++i) scope.campaign.carriedEntities.push_back(makeRef<StringFile>());
    client.localGame = true;
    client.players = {entry(1), entry(2)};
    // One refusal forces a second attempt for player 1, which shows what list a retry gets.
    client.refusals = {{1, 1}};
    client.spawnPlayers();
    using S = std::pair<std::int32_t, std::size_t>;
    // Player 1 is first offered the three carried entities, player 2 gets none of them, and the
    // retry of player 1 comes with an empty squad.
    EXPECT_EQ(client.squadSizes, (std::vector<S>{S{1, 3}, S{2, 0}, S{1, 0}}));
}

TEST_F(ClientMissionTest, aMissionEnteredFromTheWorldMapGoesOnFromTheCampaignsDate) {
    worldtest::CampaignScope scope;
    scope.campaign.coreMissions.resize(1);
    // Three hours in milliseconds, 10,800,000, far from the 42 the world starts with, so the two
    // sources cannot be confused.
    scope.campaign.gameClock = 3 * 3600 * 1000;
    // The campaign's clock wins in every combination but the last: when a save is loaded and
    // carryClock is off, the world keeps its own 42.
    const struct {
        bool carryClock;
        bool loadingSave;
        std::int64_t clock;
    } cases[] = {{true, false, 3 * 3600 * 1000},
                 {true, true, 3 * 3600 * 1000},
                 {false, false, 3 * 3600 * 1000},
                 {false, true, 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.carryClock << c.loadingSave);
        scope.campaign.carryClock = c.carryClock;
        saveGameMode = c.loadingSave;
        // Set again for each case, since the case before may have replaced it with the campaign's
        // clock.
        world->gameClock = 42;
        // The value -1 matches no expected clock, so a game window that did not run fails the
        // check.
        std::int64_t seen = -1;
        // The callback reads the clock while the window is up, which proves that it was set before
        // play began and not afterwards.
        StandInScreen::script("WGameMain", StandInScreen::kOk, [&] { seen = theWorld->gameClock; });
        client.localGame = true;
        client.enterMission();
        EXPECT_EQ(seen, c.clock);
    }
    // The flag is global and would otherwise leak into later tests.
    saveGameMode = false;
}

TEST_F(ClientMissionTest, setupStringsSpawnEachPlayerWithTheBlobsThatOpen) {
    // Stored in lower case, while player 1 asks for MP_HM04.chr: the name has to be found whatever
    // its case.
    drive.write("entities/mplayer/mp_hm04.chr", "a ready-made character");
    drive.write("secret.txt", "not for peers");
    // Setup strings that arrive before the client has joined spawn nobody, so this has to be set
    // before the delivery.
    client.joined = true;
    client.players = {entry(1), entry(2), entry(3)};
    testsupport::WarningCapture warnings;
    deliverSetup({
        // A missing ready-made file: the rest of the list still spawns.
        setupString(1, {blob(1, "entities/mplayer/mp_br01.chr"), blob(0, "character file bytes"),
                        blob(1, "entities/mplayer/MP_HM04.chr")}),
        // Paths that name no ready-made character are never opened.
        setupString(2, {blob(1, "secret.txt"), blob(1, "../entities/mplayer/mp_hm04.chr"),
                        blob(1, "entities/mplayer/mp_hm04.ent"), blob(7, "x")}),
    });
    using S = std::pair<std::int32_t, std::size_t>;
    // Player 3 sent nothing: it spawns with an empty list.
    EXPECT_EQ(client.squadSizes, (std::vector<S>{S{1, 2}, S{2, 0}, S{3, 0}}));
    // Five blobs yield no character, one of player 1's and four of player 2's, yet four warnings
    // are expected: the count is not simply one for each blob left out.
    EXPECT_EQ(warnings.count(), 4u);
    EXPECT_TRUE(client.setupReceived);
    // The message is also kept for the recording, damaged entries and all, since it arrived as one
    // piece.
    EXPECT_FALSE(client.recording.setupStrings.empty());
}

TEST_F(ClientMissionTest, setupStringsBeforeJoiningOrWithADamagedBlobListSpawnNobody) {
    client.players = {entry(1)};
    // The message itself is well formed, so the missing join is the one reason nobody spawns.
    deliverSetup({setupString(1, {})});
    EXPECT_TRUE(client.attempts.empty()) << "not joined";

    client.joined = true;
    Bytes damaged = setupString(1, {blob(0, "abc")});
    // Byte 4 holds the blob count. It now claims five blobs where one follows, so reading on would
    // run past the end of the string.
    wire::putI32(damaged.data() + 4, 5);
    testsupport::WarningCapture warnings;
    deliverSetup({damaged});
    // The first blob is still intact, but a list that cannot be read to its end is dropped whole
    // instead of spawning the player with part of it.
    EXPECT_TRUE(client.attempts.empty());
    EXPECT_EQ(warnings.count(), 1u);
}

TEST_F(ClientMissionTest, aCharacterBlobOpensOnlyWhatItsOwnLengthHolds) {
    Bytes longer = blob(0, "abc");
    // One byte too many is refused as well: the length inside the blob has to account for all the
    // bytes given.
    longer.push_back(0);
    Bytes claimsMore = blob(0, "abc");
    // The length follows the kind byte. With the largest 32-bit value, adding the five header
    // bytes in 32 bits would wrap round to 4, so a careless comparison would let it through.
    wire::putU32(claimsMore.data() + 1, 0xFFFFFFFFu);
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(Client::openCharacterBlob(longer.data(), longer.size()));
    EXPECT_FALSE(Client::openCharacterBlob(claimsMore.data(), claimsMore.size()));
    // Four bytes cannot hold the kind and the 32-bit length, so the size has to be tested before
    // the length is read.
    EXPECT_FALSE(Client::openCharacterBlob(longer.data(), 4));
    // The explicit 3 keeps the zero byte, where a plain literal would end at "a". The size of 3
    // below then shows that the contents are not handled as a C string.
    const Bytes fine = blob(0, std::string("a\0b", 3));
    Ref<File> file = Client::openCharacterBlob(fine.data(), fine.size());
    // An assertion that stops the test, because the next check uses the file.
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 3);
}

TEST_F(ClientMissionTest, customCharactersAreOfferedByTheirChrExtensionInAnyCase) {
    drive.write("user/char/X.CHR", "x");
    drive.write("user/char/Y.chr", "y");
    drive.write("user/char/X.txt", "t");
    client.settings.customChars = true;
    // Cancelling makes prepareSquad return false, but by then the candidates have been offered,
    // and those are what this test inspects.
    StandInScreen::script("WMultiRecruit", StandInScreen::kCancel);
    EXPECT_FALSE(client.prepareSquad());
    std::vector<std::string> custom;
    // rfind starting at position 0 can match only at the very beginning, so this is a prefix test.
    for (const std::string& path : client.offered)
        if (path.rfind("user/char/", 0) == 0) custom.push_back(path);
    // The order in which a folder lists its files is not fixed, so the paths are sorted before
    // they are compared.
    std::sort(custom.begin(), custom.end());
    EXPECT_EQ(custom, (std::vector<std::string>{"user/char/X.CHR", "user/char/Y.chr"}));
    EXPECT_EQ(client.offered.front(), "entities/mplayer/mp_br01.chr") << "the ready-made ones come first";
}

/// A progress window that notes what it was shown and when it went.
class ProgressRecord : public Status {
public:
    // Keeps a reference, so the vector has to outlive the window.
    explicit ProgressRecord(std::vector<std::string>& events) : events_(events) {}
    // Noting the destruction puts the moment the window goes into the same sequence as the
    // progress steps and the squad choice.
    ~ProgressRecord() override { events_.push_back("closed"); }
    // Cut to whole percent: a third becomes "33" and a full bar "100".
    void setFraction(float fraction) override { events_.push_back(std::to_string(static_cast<int>(fraction * 100))); }

private:
    std::vector<std::string>& events_;
};

TEST_F(ClientMissionTest, aProgressWindowShowsWhileTheSquadListLoadsAndGoesBeforeTheChoice) {
    drive.write("user/char/X.chr", "x");
    drive.write("user/char/notes.txt", "t");
    client.settings.customChars = true;
    std::vector<std::string> events;
    // The factories are shared, so they are copied here and put back before the first ASSERT. An
    // early return could otherwise leave a factory behind that refers to this test's dead events
    // vector.
    const ClientScreenFactories saved = clientScreenFactories();
    clientScreenFactories().progressWindow = [&events](Client&) {
        events.push_back("opened");
        return std::make_unique<ProgressRecord>(events);
    };
    StandInScreen::script("WMultiRecruit", StandInScreen::kCancel, [&events] { events.push_back("choice"); });
    client.prepareSquad();
    clientScreenFactories() = saved;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front(), "opened");
    const auto closed = std::find(events.begin(), events.end(), "closed");
    ASSERT_NE(closed, events.end());
    EXPECT_EQ(*(closed - 1), "100") << "every offered file counted, the folder's others too";
    EXPECT_EQ(*(closed + 1), "choice") << "the window goes before the squad is chosen";
    // Position 0 is "opened", so a distance above 3 means at least three notes came between it and
    // "closed".
    EXPECT_GT(closed - events.begin(), 3) << "the progress moved on as each file loaded";
}

TEST_F(ClientMissionTest, onlyAnObserverIsToldItPlaysInObserverMode) {
    client.localGame = false;
    for (const std::uint8_t observer : {std::uint8_t{0}, std::uint8_t{1}}) {
        client.ownPlayer.observer = observer;
        GameWindowRecord window;
        const testsupport::WarningCapture warnings;
        const Ref<StringFile> log = makeRef<StringFile>();
        // The stream is passed as a raw pointer while the Ref above keeps the file alive; it is
        // taken out again before the Ref goes at the end of the round.
        setLogStream(log.get());
        client.runGameWindowOn(window);
        setLogStream(nullptr);
        const std::string logged(log->text().c_str(), log->text().length());
        EXPECT_NE(logged.find("Loading Done..."), std::string::npos) << int{observer};
        // Both sides are truth values, so this one check demands the text for an observer and
        // forbids it for a player.
        EXPECT_EQ(logged.find("[Observer Mode]") != std::string::npos, observer != 0) << int{observer};
        EXPECT_FALSE(warnings.contains("Loading Done")) << "a progress line, not a warning";
    }
}

TEST_F(ClientMissionTest, aJoinedGamesViewOpensOverTheMiddleOfTheMapBeforeItGlidesToTheLeader) {
    // Odd sums round toward zero: 87 / 2 is 43, -3 / 2 is -1.
    theWorld->map.setBounds(Box3(-40, 0, -13, 127, 256, 10));
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local game" : "joined game");
        client.localGame = local;
        GameWindowRecord window;
        const Ref<StringFile> log = makeRef<StringFile>();
        setLogStream(log.get());
        client.runGameWindowOn(window);
        setLogStream(nullptr);
        if (local) {
            EXPECT_TRUE(window.viewCentres.empty()) << "a local game's World places the view itself";
            continue;
        }
        ASSERT_EQ(window.viewCentres.size(), 1u);
        const Vector3 centre = window.viewCentres.front();
        // The sums 87, 256 and -3 halve to 43, 128 and -1, and the factor 0.25 turns them into
        // 10.75, 32 and -0.25. Rounding down instead would give -2 and so -0.5 for z.
        EXPECT_FLOAT_EQ(centre.x, 43 * 0.25f);
        EXPECT_FLOAT_EQ(centre.y, 128 * 0.25f);
        EXPECT_FLOAT_EQ(centre.z, -1 * 0.25f);
    }
}

TEST_F(ClientMissionTest, aLocalGameChoosesNoSquad) {
    client.localGame = true;
    // Returns true with no screen shown, so a local game goes on to its mission without a choice.
    EXPECT_TRUE(client.prepareSquad());
    EXPECT_TRUE(StandInScreen::shown().empty());
    EXPECT_EQ(theWorld->startMode, 1);
}

TEST_F(ClientMissionTest, aServerNamedMissionPathOutsideTheDataIsRefused) {
    // The list holds an absolute path, a parent folder at the front and one behind a good prefix,
    // a drive letter, a wrong extension, and backslashes as separators. Several end in .mis, so
    // testing the extension alone would not be enough.
    const char* const refused[] = {"/etc/passwd.mis", "../x.mis",       "missions/../../x.mis",
                                   "C:/x.mis",        "missions/x.txt", "missions\\..\\x.sav"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        client.missionPath = String(path);
        try {
            client.enterMission();
            // ADD_FAILURE notes the failure without leaving the test, so the remaining paths are
            // still tried.
            ADD_FAILURE() << "entered";
        } catch (const XRuntime& error) {
            EXPECT_STREQ(error.getMessage().c_str(), "mission_connect");
        }
    }
    EXPECT_TRUE(StandInScreen::shown().empty()) << "no game window ran";
}

class ClientReadyTest : public nettest::JoinedClientTest {};

TEST_F(ClientReadyTest, readyGoesOutOnceAfterTheViewSettles) {
    std::int64_t now = 100;
    // The client reads its time from this variable, so the test moves time forward by itself and
    // does not have to wait.
    client.clock = [&now] { return now; };
    client.started = false;
    client.localGame = true;
    client.players = {entry(1)};
    StandInScreen::resetForTests();
    // The callback runs inside enterMission in place of the game window's loop, so the test plays
    // the server's message and the ticks while the mission is open.
    StandInScreen::script("WGameMain", StandInScreen::kOk, [&] {
        client.joined = true;
        const Bytes message = gamemessages::setupStrings({setupString(1, {})});
        client.receiveMessage(message.data(), static_cast<std::uint32_t>(message.size()), 0);
        client.tick();
        // What the client has sent is counted only after the server has polled, so a poll comes
        // before each group of counts.
        server.poll();
        EXPECT_EQ(server.count(gamemessages::Ready), 0u) << "the view timer has not fired yet";
        // Four ticks take the clock from 100 to 380. The count of one afterwards shows both that
        // the timer fired and that the later ticks did not send Ready again.
        for (int i = 0; i < 4; ++i) {
            now += 70;
            client.tick();
        }
        server.poll();
        EXPECT_EQ(server.count(gamemessages::Ready), 1u);
    });
    client.enterMission();
    server.poll();
    EXPECT_EQ(server.count(gamemessages::SetupStrings), 1u);
    // Counted once more after the window has closed, so leaving the mission must not send a second
    // Ready either.
    EXPECT_EQ(server.count(gamemessages::Ready), 1u);
    StandInScreen::resetForTests();
}

}  // namespace
