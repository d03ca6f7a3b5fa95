#pragma once
// The modal screens a session runs, as stand-ins until their own screens
// exist: the game setup (lobby), the multiplayer entry, squad selection, the
// world map, the level editor and the in-game main window. Each run takes the
// next answer scripted for its name (a test or the headless run scripts
// them), runs that answer's action and ends with its result: OK (4) or
// cancel (16). Unscripted, a screen is cancelled. The front end registers the
// real screens in the table of screen factories; the screenless runs register
// none and keep the stand-ins. The player list and the end-of-game screen
// have no stand-ins: without their factories the list is not shown and the
// end screen's picture is only recorded.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/status/Status.h"
#include "engine/string/String.h"
#include "game/viewer/GameWindowRecord.h"

class Client;
class Server;

class StandInScreen {
public:
    static constexpr std::int32_t kOk = 4;
    static constexpr std::int32_t kCancel = 16;

    explicit StandInScreen(const char* name) : name_(name) {}
    virtual ~StandInScreen() = default;
    StandInScreen(const StandInScreen&) = delete;
    StandInScreen& operator=(const StandInScreen&) = delete;

    /// Runs modally: the scripted answer's action, then its result, unless
    /// the screen was closed meanwhile, which gives that result.
    virtual std::int32_t execute();
    /// Ends the run with the result.
    void close(std::int32_t result);
    const String& name() const { return name_; }

    /// Queues an answer for the next run of the named screen.
    static void script(const char* name, std::int32_t result, std::function<void()> action = {});
    /// Forgets the answers still queued for the named screen.
    static void dropScript(const char* name);
    /// The names of the screens run so far, oldest first.
    static std::vector<String>& shown();
    /// The result each run ended with, in the same order.
    static std::vector<std::int32_t>& results();
    /// Forgets the answers and the screens shown.
    static void resetForTests();

protected:
    /// The scripted answer, or cancel; runs its action.
    std::int32_t answer();

private:
    String name_;
    std::int32_t closedWith_ = 0;
};

/// The game setup: single-player form or multiplayer lobby.
class WGameSetupStandIn : public StandInScreen {
public:
    WGameSetupStandIn(Client& client, Server* server, bool singlePlayer)
        : StandInScreen("WGameSetup"), client(client), server(server), singlePlayer(singlePlayer) {}
    Client& client;
    Server* server;
    bool singlePlayer;
};

/// The multiplayer entry: where to join or what to host.
class WMultiSetupStandIn : public StandInScreen {
public:
    explicit WMultiSetupStandIn(Client& client) : StandInScreen("WMultiSetup"), client(client) {}
    Client& client;
};

/// Squad selection before a mission. Ended with OK and nobody chosen by
/// its answer, it chooses the first characters offered that fit the game's
/// points, up to the squad size.
class WMultiRecruitStandIn : public StandInScreen {
public:
    explicit WMultiRecruitStandIn(Client& client) : StandInScreen("WMultiRecruit"), client(client) {}
    std::int32_t execute() override;
    Client& client;
};

/// The campaign's world map; OK enters the mission it set in the campaign.
class WCampaignWindowStandIn : public StandInScreen {
public:
    WCampaignWindowStandIn(Client& client, Server* server)
        : StandInScreen("WCampaignWindow"), client(client), server(server) {}
    Client& client;
    Server* server;
};

/// The level editor's main window: open while it runs.
class WEditorMainStandIn : public StandInScreen {
public:
    explicit WEditorMainStandIn(Client& client) : StandInScreen("WEditorMain"), client(client) {}
    std::int32_t execute() override;
    Client& client;
};

/// The in-game main window: the World's game window while it runs.
class GameMainScreen : public StandInScreen {
public:
    GameMainScreen() : StandInScreen("WGameMain") {}
    std::int32_t execute() override;
    GameWindowRecord window;
};

/// The setup of a game started directly: starts the server's game and ends
/// with OK once it has started.
class WDummyGameSetup : public StandInScreen {
public:
    WDummyGameSetup(Client& client, Server* server)
        : StandInScreen("WDummyGameSetup"), client(client), server(server) {}
    std::int32_t execute() override;
    Client& client;
    Server* server;
};

/// How the client runs each screen: a registered factory builds the real
/// screen and runs it modally to its result; an empty entry runs the stand-in.
struct ClientScreenFactories {
    std::function<std::int32_t(Client& client, Server* server, bool singlePlayer)> gameSetup;
    std::function<std::int32_t(Client& client)> multiSetup;
    std::function<std::int32_t(Client& client)> multiRecruit;
    std::function<std::int32_t(Client& client, Server* server)> campaignWindow;
    std::function<std::int32_t(Client& client)> editorMain;
    /// Builds the in-game main window on the front end's root, ready for its run.
    std::function<InGameWindow*(Client& client)> gameWindow;
    /// Opens the player list on the parent (connectMode: the game has not
    /// started); the client closes it.
    std::function<WWindow*(WWindow* parent, Client& client, bool connectMode)> playerList;
    /// Runs a multiplayer game's end screen with the outcome's picture to its close.
    std::function<void(WWindow* parent, Client& client, const String& picture, bool won)> endScreen;
    /// A progress window over the client's screens while it loads; it goes when destroyed.
    std::function<std::unique_ptr<Status>(Client& client)> progressWindow;
};

/// The end screens' pictures shown so far, oldest first (whether or not a window showed them).
std::vector<String>& endScreenPictures();

/// The program's one table; tests empty it with ClientScreenFactories{}.
ClientScreenFactories& clientScreenFactories();

/// Each runs the registered screen, or its stand-in.
std::int32_t runGameSetupScreen(Client& client, Server* server, bool singlePlayer);
std::int32_t runMultiSetupScreen(Client& client);
std::int32_t runMultiRecruitScreen(Client& client);
std::int32_t runCampaignWindowScreen(Client& client, Server* server);
std::int32_t runEditorMainScreen(Client& client);
