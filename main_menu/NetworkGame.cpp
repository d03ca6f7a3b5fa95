#include "main_menu/NetworkGame.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "common/WQELMessageBox.h"
#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/network/DPNetwork.h"
#include "engine/style/Style.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/ListedGame.h"
#include "game/net/PlayerInfo.h"
#include "game/net/SessionScreens.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/HeadlessFrames.h"

namespace {

using headlessframes::kFrameMs;

using Steady = std::chrono::steady_clock;

/// The World's announcements while the game window runs, and the end of a
/// game with its outcome, as the game window takes it.
class NoticeHandler : public WorldHandler {
public:
    NoticeHandler(const NetworkGameOptions& options, Client& client) : options_(options), client_(client) {}
    void showMessage(const String& text, std::int32_t, bool, std::uint32_t) override {
        if (options_.onNotice) options_.onNotice(String("announcement: ") + text);
    }
    void onMissionEnd() override {
        if (ended || theWorld == nullptr) return;
        ended = true;
        Player* own = theWorld->findPlayerByNetworkId(client_.ownPlayerId);
        MissionOutcome& outcome = missionOutcome();
        if (own != nullptr && own->winner != 0)
            outcome.won = true;
        else if (own != nullptr && own->hasLivingMember())
            outcome.failed = true;
        else
            outcome.dead = true;
        if (!options_.onNotice) return;
        String line;
        line.format("game over at tick %d: %s", static_cast<int>(theWorld->tickCount),
                    outcome.won ? "won" : (outcome.failed ? "lost" : "dead"));
        options_.onNotice(line);
        showScoreTable();
    }
    /// The World ended the game being played.
    bool ended = false;

private:
    /// The end screen's score table, a line per row in its order, each player
    /// by its session number ("this machine" marks the own row).
    void showScoreTable() {
        for (const auto& row : theWorld->getPlayerStats().rows) {
            const auto index = static_cast<std::size_t>(row->playerIndex);
            const std::int32_t id = index < theWorld->players.size()
                                        ? static_cast<std::int32_t>(theWorld->players[index].info.networkId)
                                        : 0;
            String line;
            line.format("score table: player %d: games won %d%s", static_cast<int>(id), static_cast<int>(row->wins),
                        id == client_.ownPlayerId ? " (this machine)" : "");
            options_.onNotice(line);
        }
    }

    const NetworkGameOptions& options_;
    Client& client_;
};

/// Hears of players leaving the running game.
class DepartureWatch : public ClientWindow {
public:
    DepartureWatch(Client& client, const NetworkGameOptions& options) : ClientWindow(client), options_(options) {}
    void onPlayerLeft(std::int32_t playerId) override {
        if (!options_.onNotice) return;
        String line;
        line.format("player %d left at tick %d", static_cast<int>(playerId),
                    static_cast<int>(theWorld != nullptr ? theWorld->tickCount : 0));
        options_.onNotice(line);
    }

private:
    const NetworkGameOptions& options_;
};

void pause(std::int32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool pastDeadline(Steady::time_point start, std::int64_t patienceMs) {
    return Steady::now() - start > std::chrono::milliseconds(patienceMs);
}

/// Players in the host's lobby who have sent their setup and are ready.
std::size_t lobbyPlayers(Server& server) {
    std::size_t count = 0;
    for (PlayerInfo& entry : server.players)
        if (playerinfo::isOccupied(entry) && playerinfo::lobbyReady(entry) != 0) ++count;
    return count;
}

void notice(const NetworkGameOptions& options, const String& text) {
    if (options.onNotice) options.onNotice(text);
}

/// A termination request (SIGTERM, SIGHUP) ends the run where it stands, as
/// Exit ends the program: the client closes, so that every wait of the run and
/// of its session loop ends with it.
bool endRequested(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result,
                  bool takenByWindow = false) {
    if (result.terminated) return true;
    if (!takenByWindow && !headlessframes::endRequested()) return false;
    result.terminated = true;
    notice(options, String("ended by a termination request"));
    client.close();
    return true;
}

/// A frame of the window, when one is shown; true when the run ends with it.
bool showFrame(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result) {
    return options.showFrame && options.showFrame() && endRequested(client, options, result, true);
}

/// A joiner's Ready the host cleared (a lobby shown again resets every
/// player's) is ticked again, as the player in the lobby would.
void keepReady(Client& client, Steady::time_point& lastSent) {
    PlayerInfo* own = client.findPlayerById(client.ownPlayerId);
    if (own == nullptr || playerinfo::lobbyReady(*own) != 0) return;
    if (!pastDeadline(lastSent, 200)) return;
    lastSent = Steady::now();
    playerinfo::lobbyReady(client.ownPlayer) = 1;
    client.sendPlayerSetup();
}

/// Polls until the start seed arrived; the host first waits for its players and starts.
bool waitForStart(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result) {
    const Steady::time_point start = Steady::now();
    Steady::time_point readySent = start;
    bool startSent = false;
    while (!client.joined && !client.isClosing() && client.lostSessionKey.empty()) {
        if (endRequested(client, options, result)) return false;
        if (!options.host) keepReady(client, readySent);
        if (showFrame(client, options, result)) return false;
        if (client.server != nullptr && !startSent &&
            lobbyPlayers(*client.server) >= static_cast<std::size_t>(options.players)) {
            client.server->missionPath = options.missionPath;
            client.server->startGame(true);
            startSent = true;
        }
        // The start's wait for silent players runs with the game's frames, from the host's own first one.
        if (client.server != nullptr) client.server->poll();
        client.poll();
        if (pastDeadline(start, options.patienceMs)) return false;
        pause(1);
    }
    return client.joined;
}

/// Each player of the session with the size of its squad in the World.
void showSquads(Client& client, const NetworkGameOptions& options) {
    if (!options.onNotice) return;
    for (PlayerInfo& entry : client.players) {
        const std::int32_t id = playerinfo::playerId(entry);
        const Player* player = id != 0 ? theWorld->findPlayerByNetworkId(id) : nullptr;
        String line;
        line.format("player %d: squad of %d", static_cast<int>(id),
                    player != nullptr ? static_cast<int>(player->squad.size()) : -1);
        options.onNotice(line);
    }
}

/// Yes to the game menu's Leave Game, as the game window answers it.
void leaveThroughMenu(Client& client, const NetworkGameOptions& options) {
    String line;
    line.format("leaves through the menu at tick %d", static_cast<int>(theWorld->tickCount));
    notice(options, line);
    client.leaveGame();
    openTitleMenu();
}

/// The game window's close after a game's end (its end timer).
constexpr std::int64_t kGameWindowCloseDelayMs = 3000;

/// How long a game may stand still before the run gives up on it. Before
/// its start the host waits for silent players twice (their squads, then
/// their Ready) and lets them go: the run outlasts both waits, whoever's
/// they are, or it would end the game the host is about to start.
std::int64_t stallPatienceMs(const Client& client, const NetworkGameOptions& options) {
    if (client.started) return options.patienceMs;
    const std::int64_t startWait =
        client.server != nullptr ? client.server->startWaitMs : Server::kStartWaitSeconds * 1000;
    return options.patienceMs + 2 * startWait;
}

/// Runs frames until the World reaches the end tick or stops ticking for too long.
void runFrames(Client& client, std::int64_t& now, const NetworkGameOptions& options, HeadlessMissionResult& result,
               const NoticeHandler& notices) {
    World& world = *theWorld;
    Steady::time_point lastTick = Steady::now();
    bool squadsShown = false;
    // Each game of a session counts its ticks from 1 again.
    const std::size_t firstLine = result.checksumLines.size();
    // A lost session ends the run as a close does: no frame will come again.
    // The game window closes three seconds of wall time after the game's
    // end; each machine's runs on meanwhile, as far as its frames allow.
    std::optional<Steady::time_point> endedAt;
    while (world.tickCount < options.endTick && !client.isClosing() && client.lostSessionKey.empty()) {
        if (options.playToResult && notices.ended) {
            if (!endedAt) endedAt = Steady::now();
            if (pastDeadline(*endedAt, kGameWindowCloseDelayMs)) break;
        }
        const std::int32_t before = world.tickCount;
        if (client.started && !squadsShown) {
            squadsShown = true;
            showSquads(client, options);
        }
        if (showFrame(client, options, result)) break;
        if (options.beforeFrame) options.beforeFrame(world.tickCount);
        now += kFrameMs;
        client.tick();
        for (const ChecksumRecord& record : client.localChecksums) {
            if (result.checksumLines.size() > firstLine && record.tick <= result.checksumLines.back().tick) continue;
            result.checksumLines.push_back({record.tick, Client::wholeStateValue(record)});
            if (options.onChecksum) options.onChecksum(result.checksumLines.back());
        }
        if (options.leaveAtTick >= 0 && world.tickCount >= options.leaveAtTick) {
            leaveThroughMenu(client, options);
            break;
        }
        if (world.tickCount != before) {
            lastTick = Steady::now();
        } else if (pastDeadline(lastTick, stallPatienceMs(client, options))) {
            break;
        }
        if (endRequested(client, options, result)) break;
        pause(world.tickCount != before ? options.frameMs : 1);
    }
    // The end screen's Close takes the player back to the lobby.
    if (options.playToResult && notices.ended) client.staySession = true;
    result.tick = world.tickCount;
    result.gameClock = world.gameClock;
    result.checksum = world.stateChecksum();
    result.outOfSync = client.outOfSyncReported;
}

/// The host stays until its remote players have left, so the last frames reach them.
void waitForDepartures(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result) {
    Network* transport = client.hostedTransport();
    const Steady::time_point start = Steady::now();
    while (transport != nullptr && client.server != nullptr && transport->isInSession() &&
           !pastDeadline(start, options.patienceMs) && !endRequested(client, options, result)) {
        bool anyRemote = false;
        for (const PlayerInfo& entry : client.server->players)
            if (networkPlayerKind(playerinfo::transportId(entry)) == transport->kind()) anyRemote = true;
        if (!anyRemote || showFrame(client, options, result)) break;
        client.pollSession();
        pause(2);
    }
}

/// Gives the host's starting game its wait and tells the caller where the game is.
void announceHost(Client& client, const NetworkGameOptions& options) {
    if (client.server != nullptr && options.startWaitMs > 0) client.server->startWaitMs = options.startWaitMs;
    const auto* transport = dynamic_cast<const DPNetwork*>(client.hostedTransport());
    if (transport != nullptr && options.onHosted)
        options.onHosted(String(platform::net::formatAddress(transport->hostAddress()).c_str()),
                         transport->discoveryPort());
}

/// The entry screen's Host or Join: true when the player went on to the lobby.
/// A refusal is the screen's box; the player then goes back.
bool enterThroughScreen(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result) {
    const auto password = [&options](bool host) {
        return options.passwordFromBox ? options.passwordFromBox(host) : options.password;
    };
    try {
        if (options.host) {
            client.hostNetworkGame(options.sessionName, options.players, password(true));
            announceHost(client, options);
            return true;
        }
        // The address typed in its box, then the list until the host's game is in it.
        client.connectDirectPlay(options.address);
        std::unique_ptr<Network::Session> listed;
        const Steady::time_point start = Steady::now();
        while (!listed) {
            std::vector<const Network::Session*> sessions;
            client.getSessions(sessions);
            for (const Network::Session* session : sessions)
                if (session != nullptr) listed.reset(session->clone());
            if (listed) break;
            if (endRequested(client, options, result)) return false;
            if (pastDeadline(start, options.patienceMs)) throw XNetwork(String("net_noConnection"));
            pause(20);
        }
        notice(options, String(listed->passwordRequired ? "listed with a lock" : "listed without a lock"));
        // The password box asks only for a locked game.
        joinListedGame(client, *listed, listed->passwordRequired ? password(false) : String());
        client.sendPlayerSetup();
        return true;
    } catch (const XRuntime& failure) {
        notice(options, String("box: ") + Language::errorText(failure.getMessage()));
        return false;
    }
}

/// The lobby: the joiner ticks Ready, the host starts once everybody is.
/// Shown again once its games were played, it is left.
std::int32_t runLobby(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result,
                      std::int32_t& shown) {
    notice(options, String("lobby"));
    if (++shown > options.games) return StandInScreen::kCancel;
    // The lobby names its host, as the lobby window does: a lobby shown
    // again keeps the host's own entry ready.
    if (client.server != nullptr) client.server->setHostPlayer(playerinfo::playerId(client.ownPlayer));
    if (!options.host) {
        playerinfo::lobbyReady(client.ownPlayer) = 1;
        client.sendPlayerSetup();
    }
    return waitForStart(client, options, result) ? StandInScreen::kOk : StandInScreen::kCancel;
}

/// F2's session loop with the entry screen and the lobby answered as a player would.
void runThroughScreens(Client& client, const NetworkGameOptions& options, HeadlessMissionResult& result) {
    ClientScreenFactories& factories = clientScreenFactories();
    const ClientScreenFactories kept = factories;
    std::int32_t lobbies = 0;
    factories.multiSetup = [&options, &result](Client& c) {
        return enterThroughScreen(c, options, result) ? StandInScreen::kOk : StandInScreen::kCancel;
    };
    factories.gameSetup = [&options, &result, &lobbies](Client& c, Server*, bool) {
        return runLobby(c, options, result, lobbies);
    };
    client.errorBox = [&options](const Exception& error) {
        notice(options, String("box: ") + Language::errorText(error.getMessage()));
    };
    setTitleMenuOpener([&options] { notice(options, String("title menu")); });
    client.start(Client::MultiplayerMode);
    setTitleMenuOpener(nullptr);
    factories = kept;
    // The program's front end shows its title menu when the session loop
    // ends; a player there is in no session, whoever else still plays.
    notice(options, String(client.isConnected() ? "session over, still in the session" : "session over"));
}

}  // namespace

HeadlessMissionResult runNetworkGame(const NetworkGameOptions& options) {
    HeadlessMissionResult result;
    Client client;
    client.singleStep = true;
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    client.messageBox = [&options, &client](const String& text) {
        if (!options.onNotice) return;
        // The box names the player in its text; the line names it by number as well.
        String line("box: ");
        line += text;
        line += " (out of sync:";
        for (PlayerInfo& entry : client.players) {
            if (playerinfo::outOfSync(entry) == 0) continue;
            String id;
            id.format(" player %d", static_cast<int>(playerinfo::playerId(entry)));
            line += id;
        }
        line += ")";
        options.onNotice(line);
    };
    if (options.prepare) options.prepare(client);
    DepartureWatch departures(client, options);
    NoticeHandler notices(options, client);
    bool started = false;
    const auto playGame = [&] {
        World& world = *theWorld;
        WorldHandler* shown = world.handler;
        world.handler = &notices;
        result.loaded = true;
        notices.ended = false;
        now = world.lastFrameTime;
        runFrames(client, now, options, result, notices);
        // The session loop clears it before a lobby shown again.
        started = started || client.started;
        world.handler = shown;
    };
    // Each game of the session has its squad selection and its game window.
    for (std::int32_t game = 0; game < std::max(options.games, 1); ++game) {
        StandInScreen::script("WMultiRecruit", StandInScreen::kOk);
        StandInScreen::script("WGameMain", StandInScreen::kOk, playGame);
    }
    try {
        if (options.throughScreens) {
            runThroughScreens(client, options, result);
        } else {
            if (options.host) {
                client.hostNetworkGame(options.sessionName, options.players, options.password);
                announceHost(client, options);
            } else {
                client.joinNetworkGame(options.address, options.password);
                notice(options, String("joined, waiting for the host's start"));
            }
            if (waitForStart(client, options, result))
                client.runGame();
            else if (!result.terminated)
                throw XNetwork(String("net_noConnection"));
        }
        result.missionPath = client.missionPath;
        // A termination request does not wait for anybody.
        if (options.host && !result.terminated) waitForDepartures(client, options, result);
    } catch (const XRuntime& error) {
        result.loaded = false;
        result.error = error.getMessage();
    }
    StandInScreen::dropScript("WMultiRecruit");
    StandInScreen::dropScript("WGameMain");
    if (!result.loaded && result.error.empty() && !result.terminated)
        result.error = client.lostSessionKey.empty() ? String("mission_connect") : client.lostSessionKey;
    if (result.loaded && !client.lostSessionKey.empty()) result.error = client.lostSessionKey;
    // Waiting for a player until the run's patience ran out is no game played.
    if (result.loaded && result.error.empty() && !started) result.error = String(gamemessages::kNeverStarted);
    client.shutdownSession();
    return result;
}

String commandLineGameNotice() { return Language::interfaceTexts.Find(String("commandLine_noView")); }

bool runStartNetworkGame(WWindowManager* windowManager) {
    const StartState& start = startState();
    if (!start.hostNetworkGame && start.joinAddress.empty()) return false;
    // The game draws nothing: an empty window would look hung for the whole run.
    const bool shown = windowManager != nullptr && windowManager->display() != nullptr;
    if (shown) {
        const Point size(windowManager->width(), windowManager->height());
        new WText(windowManager, Rect(20, size.y / 2 - 20, size.x - 20, size.y / 2 + 20), commandLineGameNotice(),
                  Style::kWrappedCentred);
    }
    NetworkGameOptions options;
    // A frame of the program's own loop: drawn alone, nothing would present
    // it or repaint what the window system lost.
    if (shown) {
        options.showFrame = [windowManager] {
            ApplicationLoop* application = windowManager->application();
            // Nothing on a screen (the headless backend): drawn is shown.
            if (application == nullptr || !windowManager->display()->showsWindow()) {
                windowManager->rootDraw();
                return false;
            }
            // A termination request ends the game as Exit does: the window's
            // own messages would take it as a close of its top window.
            if (platform::takeCloseRequest() != platform::CloseRequest::None) {
                application->quit();
                return true;
            }
            application->runOneFrame();
            return application->quitting();
        };
    }
    options.host = start.hostNetworkGame;
    options.address = start.joinAddress;
    options.missionPath = start.startMissionPath.empty() ? String("missions/demo.mis") : start.startMissionPath;
    options.endTick = start.headlessTicks;
    options.frameMs = 70;
    options.onNotice = [](const String& line) { getLogStream()->printf("Network game: %s\n", line.c_str()); };
    // Whoever joins needs the address and port.
    options.onHosted = [](const String& address, std::uint16_t) {
        getLogStream()->printf("Network game: hosting on %s\n", address.c_str());
    };
    const HeadlessMissionResult result = runNetworkGame(options);
    // Ended before any game ran: the program ends as Exit does, nothing to tell.
    if (!result.loaded && result.terminated) return true;
    if (!result.loaded) {
        getLogStream()->printf("Network game: not played: %s\n", Language::errorText(result.error).c_str());
        startState().exitCode = 1;
        return true;
    }
    if (result.error == gamemessages::kNeverStarted) {
        getLogStream()->printf("Network game: error: %s\n", Language::errorText(result.error).c_str());
        startState().exitCode = 1;
    } else if (!result.error.empty()) {
        const String host = options.host ? String("this machine") : options.address;
        getLogStream()->printf("Network game: error: lost the host %s at tick %d: %s\n", host.c_str(),
                               static_cast<int>(result.tick), Language::errorText(result.error).c_str());
        startState().exitCode = 1;
    }
    getLogStream()->printf("Network game %s: tick %d, game clock %lld ms, state checksum %08X\n",
                           result.missionPath.empty() ? options.missionPath.c_str() : result.missionPath.c_str(),
                           static_cast<int>(result.tick), static_cast<long long>(result.gameClock),
                           static_cast<unsigned>(result.checksum));
    return true;
}

namespace {

std::function<Ref<Network>()>& lobbyTransportMaker() {
    static std::function<Ref<Network>()> make;
    return make;
}

}  // namespace

void setLobbyTransportForTests(std::function<Ref<Network>()> make) { lobbyTransportMaker() = std::move(make); }

bool runLobbyLaunchedGame(WWindow* boxParent) {
    Ref<Network> transport;
    // A transport that cannot be made or asked counts as a start without a lobby.
    try {
        transport = lobbyTransportMaker() ? lobbyTransportMaker()() : Ref<Network>(DPTCPNetwork::create());
        // No lobby program starts this one on this system; the path stays for one that will.
        if (!transport || !transport->isLobbyLaunched()) return false;
    } catch (const Exception&) {
        return false;
    }
    Client client;
    try {
        transport->lobbyConnect(nullptr);
        client.runLobbyLaunch(transport.get());
    } catch (const XRuntime& error) {
        getLogStream()->printf("Lobby game: not played: %s\n", error.getMessage().c_str());
        // The program ends next: the player is told why before it does. Without
        // a window that stays open nobody could close the box.
        if (boxParent != nullptr && frontEndStaysOpen(boxParent->windowManager()))
            qelErrorBox(boxParent, error.getMessage());
    }
    return true;
}
