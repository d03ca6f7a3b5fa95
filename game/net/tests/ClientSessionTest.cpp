// The session modes with their screens as scripted stand-ins: which screens
// run in which order, the music they leave, the campaign loop, the end-of-game
// picture, closing the client window and a lost session.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/DiscLocator.h"
#include "common/FrontEndState.h"
#include "common/MissionOutcome.h"
#include "common/WQELMessageBox.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/sound/SoundManager.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/PlayerInfo.h"
#include "game/net/SessionScreens.h"
#include "game/net/tests/NetTestSupport.h"
#include "game/world/World.h"
#include "game/world/tests/CampaignScope.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"

namespace {

constexpr std::int32_t kOk = StandInScreen::kOk;
constexpr std::int32_t kCancel = StandInScreen::kCancel;

/// A World the session may replace (World::recreate deletes the one it finds).
class ClientSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = theWorld;
        theWorld = new World();
        theWorld->reset();
        StandInScreen::resetForTests();
        missionOutcome() = MissionOutcome();
        soundManager().setMenuMusic(false);
        // Setting this hook keeps an error from opening a box, which would need windows and
        // somebody to close it. The message key is kept in order of arrival instead, for example
        // "net_lostSession".
        client.errorBox = [this](const Exception& error) { errors.emplace_back(error.getMessage().c_str()); };
        client.openTitleMenu = [this] { ++titleMenus; };
    }
    // The session is shut down first, while the World and the members its hooks write to still
    // exist. The delete goes through theWorld and not through a pointer kept from SetUp, because a
    // session may have put a new World there. The scripts are dropped as well, since they can hold
    // references to locals of the finished test.
    void TearDown() override {
        client.shutdownSession();
        StandInScreen::resetForTests();
        missionOutcome() = MissionOutcome();
        delete theWorld;
        theWorld = previous_;
    }
    static std::vector<std::string> shown() {
        std::vector<std::string> names;
        for (const String& name : StandInScreen::shown()) names.emplace_back(name.c_str());
        return names;
    }

    Client client;
    std::vector<std::string> errors;
    int titleMenus = 0;

private:
    // Owned by whoever set it before the test. It is only parked here and put back, never deleted.
    World* previous_ = nullptr;
};

using Names = std::vector<std::string>;

// The server and the connection are checked from inside the game screen's script, because that is
// the moment they must hold. The exact list of screens also shows that no WMultiRecruit came
// between setup and game.
TEST_F(ClientSessionTest, aSinglePlayerGameHostsALocalServerAndRunsSetupAndGameWithoutASquadChoice) {
    StandInScreen::script("WGameSetup", kOk);
    StandInScreen::script("WGameMain", kOk, [this] {
        EXPECT_NE(client.server, nullptr);
        EXPECT_TRUE(client.localGame);
        EXPECT_TRUE(client.isConnected()) << "joined over the loopback";
        EXPECT_EQ(theWorld->startMode, 1);
    });
    client.start(Client::SinglePlayerMode);
    EXPECT_EQ(shown(), (Names{"WGameSetup", "WGameMain"}));
    EXPECT_TRUE(soundManager().menuMusic());
}

// The cancelled entry screen must end the flow at once: a lobby would add WGameSetup to the list.
// The start mode of 0 contrasts with the 1 a single player game sets.
TEST_F(ClientSessionTest, aMultiplayerEntryLeftWithCancelOpensNoLobbyAndTurnsTheMenuMusicOn) {
    StandInScreen::script("WMultiSetup", kCancel);
    client.start(Client::MultiplayerMode);
    EXPECT_EQ(shown(), Names{"WMultiSetup"});
    EXPECT_TRUE(soundManager().menuMusic());
    EXPECT_EQ(theWorld->startMode, 0) << "a network game";
    EXPECT_FALSE(client.localGame);
}

// WGameSetup has one script but runs twice. The first run takes the kOk, the game ends with no
// outcome set, and the second run finds no script and cancels, which ends the session. The same
// five names serve as the normal multiplayer round in other tests.
TEST_F(ClientSessionTest, aGameWithoutOutcomeGoesBackToTheLobby) {
    StandInScreen::script("WMultiSetup", kOk);
    StandInScreen::script("WGameSetup", kOk);
    StandInScreen::script("WMultiRecruit", kOk);
    StandInScreen::script("WGameMain", kOk);
    // The second lobby is left: the session ends.
    client.start(Client::MultiplayerMode);
    EXPECT_EQ(shown(), (Names{"WMultiSetup", "WGameSetup", "WMultiRecruit", "WGameMain", "WGameSetup"}));
    EXPECT_TRUE(endScreenPictures().empty());
}

// The closed game window must be deleted before the lobby opens. If its deletion waited for a
// frame of the lobby, its destructor would replace the World the lobby had just filled, and the
// "lobby" variable would be gone.
TEST_F(ClientSessionTest, theLastGamesWindowGoesBeforeTheNextLobbyFillsTheWorld) {
    // The in-game window takes the mission's World with it when it is
    // deleted, which the window manager does at a frame after its close.
    struct GameWindow : WWindow {
        using WWindow::WWindow;
        ~GameWindow() override { World::recreate(); }
    };
    WWindowManager manager(nullptr, nullptr);
    client.windowManager = &manager;
    StandInScreen::script("WMultiSetup", kOk);
    StandInScreen::script("WGameSetup", kOk);
    StandInScreen::script("WMultiRecruit", kOk);
    // Marks the mission's World, then closes a window whose deletion is still to come when the
    // game screen returns. The mark lets the lobby tell whether it got a new World.
    StandInScreen::script("WGameMain", kOk, [&] {
        theWorld->variables.set(String("mission"), String("played"));
        (new GameWindow(&manager, Rect(0, 0, 10, 10)))->close(0);
    });
    // This starts out empty, which is also the value expected of it later, so it proves little
    // alone. The second string can only get its text if the lobby's script ran and its World
    // outlived the frame.
    std::string seenByLobby;
    std::string keptAfterAFrame;
    StandInScreen::script("WGameSetup", kCancel, [&] {
        seenByLobby = theWorld->variables.get(String("mission")).c_str();
        theWorld->variables.set(String("lobby"), String("mission texts"));
        manager.flushDeletes();  // a frame of the lobby
        keptAfterAFrame = theWorld->variables.get(String("lobby")).c_str();
    });
    client.start(Client::MultiplayerMode);
    // The manager is a local of this test, while the client lives on into TearDown, where its
    // session is shut down. The pointer must be cleared before the manager goes out of scope.
    client.windowManager = nullptr;
    EXPECT_EQ(shown(), (Names{"WMultiSetup", "WGameSetup", "WMultiRecruit", "WGameMain", "WGameSetup"}));
    EXPECT_EQ(seenByLobby, "") << "the lobby starts on a new World";
    EXPECT_EQ(keptAfterAFrame, "mission texts");
}

// WMultiRecruit answers kCancel in each case, so that answer alone does not decide what follows.
// What happened to the client while the screen was up does: with nothing wrong the game still
// runs, and with a lost session or a closing window neither game nor lobby follows.
TEST_F(ClientSessionTest, aSquadSelectionLeftWithoutASquadWatchesTheGameUnlessTheSessionEnded) {
    struct Case {
        const char* name;
        std::function<void(Client&)> whileChoosing;
        Names shown;
    };
    const Case cases[] = {
        {"exit or time-out", [](Client&) {}, {"WMultiSetup", "WGameSetup", "WMultiRecruit", "WGameMain", "WGameSetup"}},
        {"lost session",
         [](Client& c) { c.lostSessionKey = String("net_lostSession"); },
         {"WMultiSetup", "WGameSetup", "WMultiRecruit"}},  // no lobby over a session that has gone
        {"window closing", [](Client& c) { c.close(); }, {"WMultiSetup", "WGameSetup", "WMultiRecruit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInScreen::resetForTests();
        // Each case gets a new client, because a lost session key or a closed window would
        // otherwise carry over into the next case.
        Client player;
        player.errorBox = [](const Exception&) {};
        StandInScreen::script("WMultiSetup", kOk);
        StandInScreen::script("WGameSetup", kOk);
        StandInScreen::script("WMultiRecruit", kCancel, [&] { c.whileChoosing(player); });
        // This check runs only in the case that reaches the game. An empty outgoing setup there
        // means the player enters without a squad.
        StandInScreen::script("WGameMain", kOk, [&] { EXPECT_TRUE(player.outgoingSetup.empty()); });
        player.start(Client::MultiplayerMode);
        EXPECT_EQ(shown(), c.shown);
        player.shutdownSession();
    }
}

// The lobby launch uses the same calendar value, 0, that gives deathscreen2.jpg in multiplayer,
// yet expects deathscreen.jpg. With value 1 the two modes would expect the same picture, and the
// case could not show that a lobby launch ignores the draw.
TEST_F(ClientSessionTest, theDeathPictureIsDrawnAtRandomOnlyInAMultiplayerSession) {
    struct Case {
        const char* name;
        bool lobbyLaunch;
        std::int64_t calendarSeconds;  // its 15-bit seed: 0 gives 7719, 1 gives 18467
        const char* picture;
    };
    const Case cases[] = {
        {"multiplayer, a low seed", false, 0, "gui/back/deathscreen2.jpg"},
        {"multiplayer, a high seed", false, 1, "gui/back/deathscreen.jpg"},
        {"lobby launch, a low seed", true, 0, "gui/back/deathscreen.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInScreen::resetForTests();
        testsupport::MemoryHub hub{NetworkKind::DirectPlay};
        Server host;
        nettest::hostOn(host, hub);
        // Replaces the clock behind the draw with a fixed value, so that the picture is the same
        // on every run.
        client.calendar = [&c] { return c.calendarSeconds; };
        // A lobby launch goes straight to the game setup, so the entry screen is scripted only for
        // the menu path.
        if (!c.lobbyLaunch) StandInScreen::script("WMultiSetup", kOk);
        StandInScreen::script("WGameSetup", kOk);
        StandInScreen::script("WMultiRecruit", kOk);
        StandInScreen::script("WGameMain", kOk, [] { missionOutcome().dead = true; });
        if (c.lobbyLaunch) {
            client.runLobbyLaunch(testsupport::MemoryNetwork::create(hub).get());
        } else {
            client.start(Client::MultiplayerMode);
        }
        // An assertion that stops the test, since the next line reads element 0. Exactly one
        // picture is expected on each pass, so the list has to be empty again when a pass begins.
        ASSERT_EQ(endScreenPictures().size(), 1u);
        EXPECT_STREQ(endScreenPictures()[0].c_str(), c.picture);
        EXPECT_FALSE(missionOutcome().any()) << "cleared once shown";
        client.shutdownSession();
    }
}

TEST_F(ClientSessionTest, withoutRegisteredWindowsANetworkGameOpensNoWindowAndOnlyRecordsItsEndPicture) {
    // A screenless run has a window manager for its input but registers no
    // windows: the player list and the end screen are not built.
    dialogtest::ScriptLoop loop;
    WWindowManager manager(&loop, nullptr);
    // The loop and the manager refer to each other. The manager takes the loop when it is built,
    // so the link back can only be made afterwards.
    loop.manager = &manager;
    manager.setSize(Point(800, 600));
    client.windowManager = &manager;
    StandInScreen::script("WMultiSetup", kOk);
    StandInScreen::script("WGameSetup", kOk);
    StandInScreen::script("WMultiRecruit", kOk);
    StandInScreen::script("WGameMain", kOk, [&] {
        EXPECT_FALSE(client.localGame);
        EXPECT_EQ(client.playerList(), nullptr);
        // An outcome is needed here, because a game without one records no picture. A win should
        // record winscreen.jpg even though no end screen is built to show it.
        missionOutcome().won = true;
    });
    client.start(Client::MultiplayerMode);
    EXPECT_EQ(endScreenPictures(), (std::vector<String>{String("gui/back/winscreen.jpg")}));
    EXPECT_FALSE(missionOutcome().any()) << "cleared as if shown";
    // A closed window stays a child until the manager's next frame. Flushing first means that a
    // child found on the next line is one really left open.
    manager.flushDeletes();
    EXPECT_EQ(manager.firstChild(), nullptr);
    EXPECT_EQ(loop.abandonedLoops, 0);
    client.windowManager = nullptr;
}

TEST_F(ClientSessionTest, aCampaignWhoseWorldMapIsCancelledEndsAndIsCleared) {
    worldtest::CampaignScope scope;
    // Any value but 0 would do. It has to differ from the cleared state, or the check after the
    // session would pass without the campaign having been cleared.
    scope.campaign.experienceTotal = 1200;
    StandInScreen::script("WCampaignWindow", kCancel, [] { EXPECT_TRUE(soundManager().worldMapMusic()); });
    client.start(Client::CampaignMode);
    EXPECT_EQ(shown(), Names{"WCampaignWindow"});
    EXPECT_EQ(scope.campaign.experienceTotal, 0) << "the campaign was cleared";
    EXPECT_TRUE(soundManager().menuMusic());
}

// One full turn of the campaign loop and the start of a second. The world map and the setup answer
// kOk, the mission sets the loop check to false, and so the world map comes up again. Its kCancel
// ends the campaign, which makes WCampaignWindow both the first and the last name in the list.
TEST_F(ClientSessionTest, aCampaignMissionRunsUntilTheLoopCheckStaysSet) {
    worldtest::CampaignScope scope;
    scope.campaign.missionKind = MissionKindCore;
    StandInScreen::script("WCampaignWindow", kOk, [&scope] { scope.campaign.currentMissionFile = ""; });
    StandInScreen::script("WDummyGameSetup", kOk);
    // The mission picks the next one: the loop turns again, to the world map.
    // A campaign mission is not recorded: no replay of it could play back.
    StandInScreen::script("WGameMain", kOk, [] {
        EXPECT_TRUE(theWorld->recordingStopped);
        campaignLoopCheck() = false;
    });
    StandInScreen::script("WCampaignWindow", kCancel);
    client.start(Client::CampaignMode);
    EXPECT_EQ(shown(), (Names{"WCampaignWindow", "WDummyGameSetup", "WGameMain", "WCampaignWindow"}));
    EXPECT_FALSE(client.campaignMission);
}

TEST_F(ClientSessionTest, aSavedGameChosenInACampaignMissionEndsTheLoopForTheFrontEndToLoad) {
    // Left on its own the loop would turn again, to the world map or into the
    // mission anew, while the front end waits to load the save.
    worldtest::CampaignScope scope;
    scope.campaign.missionKind = MissionKindNone;
    StandInScreen::script("WCampaignWindow", kOk, [&scope] { scope.campaign.currentMissionFile = ""; });
    StandInScreen::script("WDummyGameSetup", kOk);
    StandInScreen::script("WGameMain", kCancel, [] { frontEndState().pendingLoadPath = "/c:/user/save/chosen.sav"; });
    // This script should stay unused. If the loop turned again, the world map would run and add a
    // fourth name to the list.
    StandInScreen::script("WCampaignWindow", kCancel);
    client.start(Client::CampaignMode);
    EXPECT_EQ(shown(), (Names{"WCampaignWindow", "WDummyGameSetup", "WGameMain"}));
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/user/save/chosen.sav") << "left for the front end";
    // The front end's state is global and the session leaves the path in place on purpose, so the
    // test has to clear it before others run.
    frontEndState().pendingLoadPath = String();
}

/// An install that left its missions on discs: its two files in a folder
/// made current, read by the disc locator, which asks through the prompt.
class DiscInstall {
public:
    // The order matters. The dictionary is first made to read through the file manager, and both
    // that and the locator are reset. The two files must exist before load() reads them, and the
    // prompt is set after the locator's reset. The locator keeps the address of the prompt, so the
    // caller's prompt must outlive this object; the tests declare it first.
    DiscInstall(const char* installType, const char* table, DiscPrompt& prompt) : current_(data_.path()) {
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fileManager().resetForTests();
        fileManager().setSearchPath(String());
        DiscLocator::resetForTests();
        data_.write("cd.cfg", std::string("cdPath = \"/d:/\"\ninstallType = \"") + installType + "\"\n");
        data_.write("campaigns/mission_to_cd.txt", table);
        DiscLocator::load();
        DiscLocator::setPrompt(&prompt);
    }
    // This body runs before the members are destroyed, so the folder still exists and is still
    // current while the locator and the file manager are reset.
    ~DiscInstall() {
        DiscLocator::resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

private:
    testsupport::TempDir data_;
    // Must stay declared after data_, since it is built from that folder's path. Members are
    // destroyed in reverse order, so the old current folder is restored before the temporary one
    // goes.
    const testsupport::CurrentFolderScope current_;
    Dictionary::FileOpener previousOpener_;
};

TEST_F(ClientSessionTest, aCampaignMissionAsksForTheDiscItsKeyNames) {
    /// Cancels every request and records the disc asked for.
    struct DiscRequests : DiscPrompt {
        std::vector<std::int32_t> discs;
        std::int32_t ask(WWindow*, std::int32_t disc, const String&) override {
            discs.push_back(disc);
            return kCancel;
        }
    } requests;
    testsupport::TempDrive discs{'D'};
    const DiscInstall install("small", "\"mission03\" = 2\n", requests);
    // Checks the table itself first, so that a failure to read it is not mistaken for a fault in
    // the campaign flow. The key is written "mission03" and asked for as "Mission03", so the
    // lookup must not depend on case.
    ASSERT_EQ(DiscLocator::discOfMission(String("Mission03")), 2) << DiscLocator::installType().c_str();

    worldtest::CampaignScope scope;
    scope.campaign.missionKind = MissionKindCore;
    // The disc is looked up by the file's bare name: "campaigns/core/Mission03.mis" leads to the
    // key Mission03 and so to disc 2. As a mission is already set, the flow starts at its setup
    // and shows no world map.
    scope.campaign.currentMissionFile = "campaigns/core/Mission03.mis";
    StandInScreen::script("WDummyGameSetup", kOk);
    client.start(Client::CampaignMode);
    EXPECT_EQ(requests.discs, std::vector<std::int32_t>{2});
    EXPECT_EQ(shown(), Names{"WDummyGameSetup"}) << "without the disc the mission does not run";
}

// The campaign's disc is asked for over the whole screen of the front end;
// asked with no window, the prompt could only cancel unseen.
TEST_F(ClientSessionTest, aCampaignMissionsDiscIsAskedForOverTheScreen) {
    // Records the window each request is placed over and then cancels, so the mission does not
    // start.
    struct DiscRequests : DiscPrompt {
        std::vector<WWindow*> parents;
        std::int32_t ask(WWindow* parent, std::int32_t, const String&) override {
            parents.push_back(parent);
            return kCancel;
        }
    } requests;
    const DiscInstall install("medium", "\"mission03\" = 1\n", requests);
    WWindowManager manager(nullptr, nullptr);
    auto* root = new WWindow(&manager, Rect(0, 0, 640, 480));
    WWindow* const savedRoot = frontEndState().guiRoot;
    frontEndState().guiRoot = root;

    worldtest::CampaignScope scope;
    scope.campaign.missionKind = MissionKindCore;
    scope.campaign.currentMissionFile = "campaigns/core/Mission03.mis";
    StandInScreen::script("WDummyGameSetup", kOk);
    client.start(Client::CampaignMode);
    // The expected parent is the window manager itself and not the smaller root window, although
    // guiRoot is set to the root. One entry also means that the player was asked once.
    EXPECT_EQ(requests.parents, std::vector<WWindow*>{&manager});

    frontEndState().guiRoot = savedRoot;
}

// The flag is read from inside the editor's script and again after the session, since it must be
// set only for as long as the window runs.
TEST_F(ClientSessionTest, theEditorIsOpenWhileItsWindowRuns) {
    StandInScreen::script("WEditorMain", kOk, [] { EXPECT_EQ(theWorld->editorOpen, 1); });
    client.start(Client::EditorMode);
    EXPECT_EQ(shown(), Names{"WEditorMain"});
    EXPECT_EQ(theWorld->editorOpen, 0);
    EXPECT_TRUE(client.localGame);
}

TEST_F(ClientSessionTest, aRegisteredEditorRunsInPlaceOfTheStandIn) {
    std::int32_t runs = 0;
    clientScreenFactories().editorMain = [&runs](Client& running) {
        ++runs;
        EXPECT_EQ(theWorld->editorOpen, 1) << "the local server's new World keeps the flag";
        EXPECT_TRUE(running.localGame);
        return kOk;
    };
    client.start(Client::EditorMode);
    // The table is global and the registered function refers to the local counter, so it must be
    // emptied before this test returns.
    clientScreenFactories() = ClientScreenFactories{};
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(shown().empty());
}

// WDummyGameSetup has no script and so answers kCancel, yet the mission is still started: a direct
// start does not depend on that answer. The server is told the path and marked as starting before
// the load fails, which is why both can be checked after the exception.
TEST_F(ClientSessionTest, aMissionStartedDirectlyStartsTheServersGame) {
    // A local game: no squad choice; the missing mission's load error leaves the run.
    EXPECT_THROW(client.playMission(String("missions/none.mis")), XRuntime);
    EXPECT_EQ(shown(), (Names{"WDummyGameSetup"}));
    ASSERT_NE(client.server, nullptr);
    EXPECT_TRUE(client.server->starting);
    EXPECT_STREQ(client.server->missionPath.c_str(), "missions/none.mis");
}

// The same call is made twice with only the loading flag changed. The count stays at 0 while a
// mission loads and becomes 1 afterwards, so a refused close is not remembered and carried out
// later.
TEST_F(ClientSessionTest, closingTheClientWindowOpensTheTitleMenuUnlessAMissionLoads) {
    client.loading = true;
    client.tryClose();
    EXPECT_EQ(titleMenus, 0);
    client.loading = false;
    client.tryClose();
    EXPECT_EQ(titleMenus, 1);
}

// The game's script is set to answer kOk, but losing the session during the game closes the window
// with kCancel, and that result wins. Index 1 is the game because WGameSetup ran before it. The
// second loss comes when no game window is open, so it closes the client instead.
TEST_F(ClientSessionTest, aLostSessionShowsItsErrorAndClosesTheGameWindowWithCancel) {
    StandInScreen::script("WGameSetup", kOk);
    StandInScreen::script("WGameMain", kOk, [this] { client.sessionLost(); });
    client.start(Client::SinglePlayerMode);
    EXPECT_EQ(errors, std::vector<std::string>{"net_lostSession"});
    ASSERT_EQ(StandInScreen::results().size(), 2u);
    EXPECT_EQ(StandInScreen::results()[1], kCancel) << "the in-game main window";
    EXPECT_FALSE(client.isClosing()) << "the game window closed, not the client";
    EXPECT_FALSE(client.isConnected());

    // Outside a game the client window itself closes.
    client.sessionLost();
    EXPECT_TRUE(client.isClosing());
}

// The screens are scripted as in the game without an outcome, which does return to the lobby. The
// lost session is the only difference, so it must be what keeps WGameSetup from running a second
// time.
TEST_F(ClientSessionTest, aNetworkGameWhoseSessionIsLostEndsTheSessionInsteadOfReturningToTheLobby) {
    StandInScreen::script("WMultiSetup", kOk);
    StandInScreen::script("WGameSetup", kOk);
    StandInScreen::script("WMultiRecruit", kOk);
    StandInScreen::script("WGameMain", kOk, [this] { client.sessionLost(); });
    // Were the lobby shown again, over a session that has gone, it would leave.
    StandInScreen::script("WGameSetup", kCancel);
    client.start(Client::MultiplayerMode);
    EXPECT_EQ(shown(), (Names{"WMultiSetup", "WGameSetup", "WMultiRecruit", "WGameMain"}));
    EXPECT_EQ(errors, std::vector<std::string>{"net_lostSession"});
    EXPECT_TRUE(soundManager().menuMusic());
}

TEST_F(ClientSessionTest, aNetworkGameLeftThroughTheMenuEndsTheSessionWhereALocalGameJustEnds) {
    struct Case {
        const char* name;
        std::int32_t mode;
        Names shown;
    };
    const Case cases[] = {
        // No lobby again: nobody is in it any more.
        {"network game", Client::MultiplayerMode, {"WMultiSetup", "WGameSetup", "WMultiRecruit", "WGameMain"}},
        {"local game", Client::SinglePlayerMode, {"WGameSetup", "WGameMain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInScreen::resetForTests();
        testsupport::MemoryHub hub;
        const Ref<testsupport::MemoryNetwork> host = testsupport::MemoryNetwork::create(hub);
        host->init(String());
        host->hostSession(String("game"), 4, String(), nullptr);
        Client player;
        player.errorBox = [](const Exception&) {};
        // Every transport the client asks for is attached to the same hub as the host, so a join
        // finds the hosted game without a real network.
        player.directPlayTransport = [&hub] { return Ref<Network>(testsupport::MemoryNetwork::create(hub)); };
        bool connectedInGame = false;
        // The entry screen joins the game it lists.
        StandInScreen::script("WMultiSetup", kOk, [&] { player.joinSession(String(), nullptr); });
        StandInScreen::script("WGameSetup", kOk);
        StandInScreen::script("WMultiRecruit", kOk);
        StandInScreen::script("WGameMain", kOk, [&] {
            // Must be read before leaveGame(), which ends a network session at once. Read
            // afterwards, it could not show that the player had been connected at all.
            connectedInGame = player.isConnected();
            player.leaveGame();
        });
        // Were the lobby shown again, it would leave.
        StandInScreen::script("WGameSetup", kCancel);
        player.start(c.mode);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_TRUE(connectedInGame);
        // After start() the network player is disconnected, but the local one is still connected
        // to its own server until shutdownSession().
        EXPECT_EQ(player.isConnected(), c.mode != Client::MultiplayerMode) << "a network session ends at once";
        EXPECT_TRUE(hub.clientIds().empty()) << "nobody is left in the hosted game";
        EXPECT_TRUE(soundManager().menuMusic());
        player.shutdownSession();
    }
}

// Leaves the client's error hook unset, unlike the session tests, so that real message boxes open
// on the dialog fixture's window manager.
class ClientErrorBoxTest : public dialogtest::DialogTest {};

TEST_F(ClientErrorBoxTest, withoutAHookAnErrorShowsInABoxOverTheScreens) {
    // A kick, a lost session or another version must reach the player, not the log alone.
    auto* root = new WWindow(&manager, Rect(0, 0, 640, 480));
    WWindow* const savedRoot = frontEndState().guiRoot;
    frontEndState().guiRoot = root;
    Client client;
    client.windowManager = &manager;
    bool boxShown = false;
    // Has to be queued before showError(), which returns only once the box is closed. The step
    // runs while the box is up, notes that it is the top modal window and closes it.
    then([&] {
        auto* box = dynamic_cast<WQELMessageBox*>(manager.topModal());
        boxShown = box != nullptr;
        if (box != nullptr) box->close(0);
    });
    client.showError(Exception(String("net_kicked")));
    frontEndState().guiRoot = savedRoot;
    EXPECT_TRUE(boxShown);
}

TEST_F(ClientErrorBoxTest, withoutAHookAnOutOfSyncReportShowsInABoxOverTheGameThatGoesOn) {
    // A player dropped as out of step must see why, not the log alone; the game does not wait on the box.
    auto* root = new WWindow(&manager, Rect(0, 0, 640, 480));
    WWindow* const savedRoot = frontEndState().guiRoot;
    frontEndState().guiRoot = root;
    Client client;
    client.windowManager = &manager;
    PlayerInfo me;
    playerinfo::setPlayerId(me, 7);
    me.inUse = 1;
    client.players = {me};
    // The report names player 7, and the client's own player has the same id. The client therefore
    // reads it as news about itself and not about somebody else in the game.
    playerinfo::setPlayerId(client.ownPlayer, 7);
    const std::vector<std::uint8_t> report = gamemessages::typeAndValue(gamemessages::OutOfSync, 7);
    client.receiveMessage(report.data(), static_cast<std::uint32_t>(report.size()), 0);
    int boxes = 0;
    // No step is queued to close a box, so receiveMessage() has to return with the box still open.
    // It is then found among the root's children, and exactly one is expected for one report.
    for (WWindow* child = root->firstChild(); child != nullptr; child = child->next())
        if (dynamic_cast<WQELMessageBox*>(child) != nullptr) ++boxes;
    frontEndState().guiRoot = savedRoot;
    EXPECT_EQ(boxes, 1);
}

TEST_F(ClientSessionTest, aRegisteredScreenRunsInsteadOfItsStandInAndAnEmptyEntryRunsTheStandIn) {
    int ran = 0;
    const auto answer = [&ran] {
        ++ran;
        return kOk;
    };
    struct Case {
        const char* standIn;
        // Registers the factory for this one screen only; run then calls that screen's own entry
        // function. The pair must belong to the same screen as standIn, or the second half would
        // record another name.
        std::function<void(ClientScreenFactories&)> fill;
        std::function<std::int32_t()> run;
    };
    const Case cases[] = {
        {"WGameSetup",
         [&](ClientScreenFactories& f) { f.gameSetup = [&](Client&, Server*, bool) { return answer(); }; },
         [&] { return runGameSetupScreen(client, nullptr, true); }},
        {"WMultiSetup", [&](ClientScreenFactories& f) { f.multiSetup = [&](Client&) { return answer(); }; },
         [&] { return runMultiSetupScreen(client); }},
        {"WMultiRecruit", [&](ClientScreenFactories& f) { f.multiRecruit = [&](Client&) { return answer(); }; },
         [&] { return runMultiRecruitScreen(client); }},
        {"WCampaignWindow",
         [&](ClientScreenFactories& f) { f.campaignWindow = [&](Client&, Server*) { return answer(); }; },
         [&] { return runCampaignWindowScreen(client, nullptr); }},
        {"WEditorMain", [&](ClientScreenFactories& f) { f.editorMain = [&](Client&) { return answer(); }; },
         [&] { return runEditorMainScreen(client); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standIn);
        ran = 0;
        StandInScreen::resetForTests();
        clientScreenFactories() = ClientScreenFactories{};
        c.fill(clientScreenFactories());
        EXPECT_EQ(c.run(), kOk);
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(shown().empty()) << "no stand-in ran";

        clientScreenFactories() = ClientScreenFactories{};
        EXPECT_EQ(c.run(), kCancel) << "an unscripted stand-in is cancelled";
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(shown(), Names{c.standIn});
    }

    // The client's own runs go through the table: a registered game setup
    // stands where the stand-in did, and the game follows it.
    StandInScreen::resetForTests();
    bool singlePlayerSetup = false;
    clientScreenFactories().gameSetup = [&](Client& running, Server* server, bool singlePlayer) {
        EXPECT_EQ(&running, &client);
        EXPECT_NE(server, nullptr) << "the local server";
        singlePlayerSetup = singlePlayer;
        return kOk;
    };
    client.start(Client::SinglePlayerMode);
    // Clears the table before the locals its function refers to go out of scope. The game screen
    // needs no script, as its kCancel simply ends the session.
    clientScreenFactories() = ClientScreenFactories{};
    EXPECT_TRUE(singlePlayerSetup);
    EXPECT_EQ(shown(), Names{"WGameMain"});
}

}  // namespace
