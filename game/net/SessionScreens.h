#pragma once
// The modal screens a session runs, as stand-ins until their own screens
// exist: the game setup (lobby), the multiplayer entry, squad selection, the
// world map, the level editor, the in-game main window and the end-of-game
// screen. Each run takes the next answer scripted for its name (a test or the
// headless run scripts them), runs that answer's action and ends with its
// result: OK (4) or cancel (16). Unscripted, a screen is cancelled.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/string/String.h"
#include "game/gui/WGameMain.h"

class Client;
class Server;

/// The real screens the front end registers at start-up. The client runs a
/// registered screen in place of its stand-in; the screenless runs (headless,
/// watched, network runner, replays, tests) register none. Kept here so that
/// game/net links none of the screens' libraries.
struct ClientScreens {
    /// The level editor's frame, run modally; answers the run's result.
    std::function<std::int32_t(Client&)> editorMain;

    static ClientScreens& current();
    static void resetForTests() { current() = ClientScreens(); }
};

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
/// its answer, it chooses the first characters offered, up to the squad size.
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

/// The end-of-game screen with its picture.
class WMultiEndScreenStandIn : public StandInScreen {
public:
    WMultiEndScreenStandIn(const String& picture, bool won)
        : StandInScreen("WMultiEndScreen"), picture(picture), won(won) {}
    std::int32_t execute() override;
    String picture;
    bool won;
    /// The pictures shown so far, oldest first.
    static std::vector<String>& pictures();
};

/// The in-game main window: the World's game window while it runs.
class GameMainScreen : public StandInScreen {
public:
    GameMainScreen() : StandInScreen("WGameMain") {}
    std::int32_t execute() override;
    WGameMain window;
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
