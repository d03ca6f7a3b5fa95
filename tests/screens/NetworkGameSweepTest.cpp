// A network game's own screens at each screen size, with netpeer processes
// as the other machines on the loopback. The multiplayer screen lists the
// games they host (first one locked game, then more than the list shows,
// with the longest names and a running game among them); the player picks
// the locked one, leaves its password box by Cancel, then joins through it
// and leaves the lobby. Then the program hosts a team game with quiet guests
// (netpeer --guest), each side on a team of the lobby's mission: the scores
// show the team rows, every guest leaves, and the last side in the game has
// won (or the game's time runs out with nobody ahead: lost): the end screen
// shows until its Close gives the lobby back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/WImagePullDown.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "engine/font/Font.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WMultiEndScreen.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/net/Client.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "platform/net/Net.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

// Named: the unity build puts this file beside the other sweeps.
namespace networkgamesweep {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::kNetworkWait;
using sweep::NetPeers;
using sweep::ScreenSize;

constexpr const char* kLoopback = "127.0.0.1";
/// The key the starter bindings give the scores.
constexpr std::uint8_t kScoresKey = platform::vk::kF1 + 7;
/// World ticks a netpeer game lasts at the most: far past the run.
constexpr const char* kHostTicks = "100000";

/// Several hosts behind one search port: each search the program sends to
/// the relay goes on to every host's own search port, and every answer comes
/// back to the program, as the answers of several machines to one search do.
/// Runs beside the program until it goes; the loopback only.
class SearchRelay {
public:
    SearchRelay() {
        platform::net::parseAddress(kLoopback, 0, loopback_);
        front_.open(loopback_, false);
        worker_ = std::thread([this] { run(); });
    }
    ~SearchRelay() {
        stop_ = true;
        worker_.join();
    }
    SearchRelay(const SearchRelay&) = delete;
    SearchRelay& operator=(const SearchRelay&) = delete;

    /// The port the program searches.
    std::uint16_t port() const { return front_.localAddress().port; }
    bool ready() const { return front_.isOpen(); }
    void addHost(std::uint16_t searchPort) {
        auto host = std::make_unique<Host>();
        host->port = searchPort;
        host->socket.open(loopback_, false);
        const std::lock_guard<std::mutex> hold(mutex_);
        hosts_.push_back(std::move(host));
    }

private:
    struct Host {
        std::uint16_t port = 0;
        platform::net::UdpSocket socket;
    };
    static constexpr std::size_t kMaxDatagram = 2048;

    void run() {
        std::vector<std::uint8_t> datagram;
        platform::net::Address from;
        while (!stop_) {
            {
                const std::lock_guard<std::mutex> hold(mutex_);
                while (front_.receiveFrom(from, datagram, kMaxDatagram)) {
                    asker_ = from;
                    for (const auto& host : hosts_)
                        host->socket.sendTo({loopback_.host, host->port}, datagram.data(), datagram.size());
                }
                for (const auto& host : hosts_)
                    while (host->socket.receiveFrom(from, datagram, kMaxDatagram))
                        if (asker_.port != 0) front_.sendTo(asker_, datagram.data(), datagram.size());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    platform::net::Address loopback_;
    platform::net::UdpSocket front_;
    platform::net::Address asker_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Host>> hosts_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

/// The value after the label on a line the peer printed, or empty.
std::string printedAfter(const std::string& heard, const std::string& label) {
    const std::size_t at = heard.find(label);
    if (at == std::string::npos) return std::string();
    const std::size_t end = heard.find('\n', at);
    if (end == std::string::npos) return std::string();
    return heard.substr(at + label.size(), end - at - label.size());
}

struct ListedGame {
    std::string name;
    /// Empty: open to all.
    std::string password;
    /// A netpeer joiner plays it with its host: listed as running.
    bool running;
};

struct ListCase {
    const char* name;
    std::vector<ListedGame> games;
    /// The game joined through the password box.
    std::size_t locked;
};

/// The longest name the wire carries, in wide letters; each ends in its own letter.
std::string longName(char last) { return std::string(254, 'W').append(1, last); }
/// A password as long as the box shows, in wide letters.
const std::string kLongPassword(40, 'W');

std::vector<ListedGame> fullList() {
    std::vector<ListedGame> games;
    // More than the list shows at once.
    for (char last = 'A'; last <= 'K'; ++last)
        games.push_back({longName(last), last % 2 == 0 ? kLongPassword : "", false});
    games.push_back({longName('Z'), "", true});
    return games;
}

const ListCase kListCases[] = {
    {"firstState", {{"netgame", "secret", false}}, 0},
    {"fullest", fullList(), 1},
};

/// The texts a game's row draws, each against its column.
void checkGameRows(const std::string& screen, WMultiSetup& setup, Findings& findings) {
    Style* style = setup.sessionList->style();
    Font* font = style != nullptr ? style->font_normal : nullptr;
    if (font == nullptr) return findings.missed(screen, "the list has no font to measure its rows with");
    for (WListItem* item : setup.sessionList->items()) {
        auto* row = dynamic_cast<WGameItem*>(item);
        // Rows scrolled out of the list are not laid out.
        if (row == nullptr || row->parent() == nullptr) continue;
        sweep::checkRowText(screen, *row, *font, row->shownName(), row->nameBox(), "the name", findings);
        sweep::checkRowText(screen, *row, *font, row->gameTypeName(), row->gameTypeBox(), "the game type", findings);
        sweep::checkRowText(screen, *row, *font, row->playerCountText(), row->playerCountBox(), "the players",
                            findings);
    }
}

WGameItem* rowNamed(WWindow& root, const std::string& name) {
    auto* setup = findWindow<WMultiSetup>(root);
    if (setup == nullptr) return nullptr;
    for (WListItem* item : setup->sessionList->items())
        if (auto* row = dynamic_cast<WGameItem*>(item); row != nullptr && row->session().name == name.c_str())
            return row;
    return nullptr;
}

/// In the host's lobby: the server options, the game's time limit ticked
/// and set to its least, kept by Done.
void setTheLeastTimeLimit(sweep::Reach& reach) {
    WWindow& root = reach.root;
    ScreenDriver& driver = reach.driver;
    reach.clickFound("lobby", "the server options", [&root]() -> WWindow* {
        auto* lobby = findWindow<WGameSetup>(root);
        return lobby != nullptr ? lobby->optionsButton : nullptr;
    });
    reach.script.waitFor("the server options", [&root] { return findWindow<WGameOptionsWindow>(root) != nullptr; });
    reach.script.settle(3);
    reach.script.then([&root, &driver] {
        // Ticked already where the settings keep a limit.
        auto* options = findWindow<WGameOptionsWindow>(root);
        if (options != nullptr && !options->gameTimeCheck->isChecked()) driver.click(*options->gameTimeCheck);
    });
    reach.script.settle(2);
    reach.clickFound("server options", "the time limit", [&root]() -> WWindow* {
        auto* options = findWindow<WGameOptionsWindow>(root);
        return options != nullptr ? options->gameTimeBox : nullptr;
    });
    reach.script.then([&driver] {
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 10; ++i) driver.pressKey(platform::vk::kBack);
        driver.type("1");
        driver.pressKey(platform::vk::kReturn);
    });
    reach.script.settle(2);
    reach.click("server options", "Done");
    reach.script.waitFor("the lobby again", [&root] { return findWindow<WGameOptionsWindow>(root) == nullptr; });
}

/// Leaves the lobby by its Leave button: the session ends, the title menu comes back.
void leaveTheLobby(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& screen) {
    guidrive::leaveScreen(
        script, screen, [&driver] { return driver.click("Leave"); },
        [&root] { return findWindow<WGameSetup>(root) == nullptr; }, kNetworkWait);
    script.waitFor(
        "the title menu again", [&root] { return findWindow<WMainMenu>(root) != nullptr; }, kNetworkWait);
}

class NetworkGameSweep : public sweep::SweepFixture {
protected:
    void SetUp() override {
        for (const char* name : kNetworkVariables) {
            const char* value = std::getenv(name);
            before_.emplace_back(value != nullptr ? value : "", value != nullptr);
        }
        // The loopback only, on ports the system picks: parallel runs never meet.
        ::setenv("QEL_NET_BIND", kLoopback, 1);
        ::setenv("QEL_NET_PORT", "0", 1);
        ::setenv("QEL_NET_DISCOVERY_PORT", "0", 1);
    }
    // The relay's search port must not outlive the test.
    void TearDown() override {
        for (std::size_t i = 0; i < before_.size(); ++i) {
            if (before_[i].second)
                ::setenv(kNetworkVariables[i], before_[i].first.c_str(), 1);
            else
                ::unsetenv(kNetworkVariables[i]);
        }
    }

private:
    static constexpr const char* kNetworkVariables[] = {"QEL_NET_BIND", "QEL_NET_PORT", "QEL_NET_DISCOVERY_PORT"};
    std::vector<std::pair<std::string, bool>> before_;
};

class GameListSweep : public NetworkGameSweep, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(GameListSweep, theListAndThePasswordBoxPassTheCheckAndJoinTheGame) {
    const ListCase& listCase = kListCases[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = std::string(", ") + listCase.name + " at " + sweep::sizeName(size);
    const ListedGame& locked = listCase.games[listCase.locked];
    NetPeers peers(drive.path() / "peers");
    SearchRelay relay;
    ASSERT_TRUE(relay.ready());
    Findings findings;
    // The hosts' peer numbers, in the order of the games.
    std::vector<std::size_t> hosts;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::Reach reach{script, driver, findings, root, at};
            const auto setupControl = [&root](auto control) {
                return [&root, control]() -> WWindow* {
                    auto* setup = findWindow<WMultiSetup>(root);
                    return setup != nullptr ? setup->*control : nullptr;
                };
            };
            sweep::waitForTheTitleMenu(script, root);
            reach.click("title menu", "Multiplayer");
            script.waitFor("the multiplayer screen", [&root] { return findWindow<WMultiSetup>(root) != nullptr; });
            script.settle(5);
            script.then([&] {
                // Each host answers searches on a port of its own, told to the relay.
                for (const ListedGame& game : listCase.games) {
                    std::vector<std::string> arguments{"--host", QEL_STARTER_DATA, "missions/demo.mis", kHostTicks,
                                                       "--name", game.name,        "--frame-ms",        "20"};
                    if (!game.password.empty()) arguments.insert(arguments.end(), {"--password", game.password});
                    hosts.push_back(peers.size());
                    if (!peers.start(arguments, {"QEL_NET_DISCOVERY_PORT=0"}))
                        findings.missed("multiplayer screen", "a host could not be started");
                }
            });
            script.waitFor(
                "every host's search port",
                [&] {
                    for (const std::size_t host : hosts)
                        if (printedAfter(peers.heard(host), "hosting on ").empty()) return false;
                    return true;
                },
                kNetworkWait);
            script.then([&] {
                for (std::size_t i = 0; i < hosts.size(); ++i) {
                    const std::string heard = peers.heard(hosts[i]);
                    relay.addHost(static_cast<std::uint16_t>(std::atoi(printedAfter(heard, "search port ").c_str())));
                    if (listCase.games[i].running && !peers.start({"--join", printedAfter(heard, "hosting on "),
                                                                   QEL_STARTER_DATA, kHostTicks, "--frame-ms", "20"}))
                        findings.missed("multiplayer screen", "a joiner could not be started");
                }
                // The address typed in its box: the list asks there, on the relay's port.
                ::setenv("QEL_NET_DISCOVERY_PORT", std::to_string(relay.port()).c_str(), 1);
            });
            reach.clickFound("multiplayer screen", "the address box", setupControl(&WMultiSetup::addressBox));
            script.then([&driver] {
                driver.type(kLoopback);
                driver.pressKey(platform::vk::kReturn);
            });
            script.waitFor(
                "every game listed, the running ones as running",
                [&root, &listCase] {
                    for (const ListedGame& game : listCase.games) {
                        WGameItem* row = rowNamed(root, game.name);
                        if (row == nullptr || row->running() != game.running) return false;
                    }
                    return true;
                },
                kNetworkWait);
            script.settle(5);
            script.then([&] {
                const std::string screen = "multiplayer screen, games listed" + at;
                findings.check(screen, root);
                if (auto* setup = findWindow<WMultiSetup>(root)) checkGameRows(screen, *setup, findings);
            });
            if (listCase.games.size() > 1) {
                // The rows further down, the list turned to its end with the wheel.
                script.then([&root, &driver] {
                    auto* setup = findWindow<WMultiSetup>(root);
                    if (setup != nullptr) driver.turnWheel(guidrive::centreOnScreen(*setup->sessionList), -20);
                });
                script.settle(3);
                script.then([&] {
                    const std::string screen = "multiplayer screen, games listed, to the end" + at;
                    findings.check(screen, root);
                    if (auto* setup = findWindow<WMultiSetup>(root)) checkGameRows(screen, *setup, findings);
                });
                script.then([&root, &driver] {
                    auto* setup = findWindow<WMultiSetup>(root);
                    if (setup != nullptr) driver.turnWheel(guidrive::centreOnScreen(*setup->sessionList), 20);
                });
                script.settle(3);
            }
            // The locked game, scrolled into view with the wheel where it lies further down.
            script.waitFor("the locked game in view", [&root, &driver, &locked] {
                WGameItem* row = rowNamed(root, locked.name);
                if (row == nullptr) return false;
                WWindow* hit = guicheck::windowTakingClickAt(root, guidrive::centreOnScreen(*row));
                if (hit != nullptr && (hit == row || hit->isDescendantOf(row))) return true;
                driver.turnWheel(guidrive::centreOnScreen(*findWindow<WMultiSetup>(root)->sessionList), -1);
                return false;
            });
            reach.clickFound("multiplayer screen", "the locked game",
                             [&root, &locked] { return rowNamed(root, locked.name); });
            script.settle(2);
            const auto openThePasswordBox = [&] {
                reach.clickFound("multiplayer screen", "Join", setupControl(&WMultiSetup::joinButton));
                script.waitFor("the password box", [&root] { return findWindow<WPassBox>(root) != nullptr; });
                script.settle(3);
            };
            openThePasswordBox();
            script.then([&] { findings.check("password box" + at, root); });
            guidrive::leaveScreen(
                script, "password box" + at, [&driver] { return driver.click("Cancel"); },
                [&root] { return findWindow<WPassBox>(root) == nullptr; });
            script.then([&] {
                if (findWindow<WMultiSetup>(root) == nullptr)
                    findings.missed("password box" + at, "its Cancel left the multiplayer screen too");
            });
            // Typed as it opens, and taken by OK: the game's lobby.
            openThePasswordBox();
            script.then([&driver, &locked] { driver.type(locked.password); });
            script.settle(2);
            script.then([&] { findings.check("password box, typed" + at, root); });
            reach.clickFound("password box", "OK", [&root]() -> WWindow* {
                auto* box = findWindow<WPassBox>(root);
                return box != nullptr ? box->okButton : nullptr;
            });
            script.waitFor(
                "the joined game's lobby", [&root] { return findWindow<WGameSetup>(root) != nullptr; }, kNetworkWait);
            script.settle(5);
            leaveTheLobby(script, driver, root, "lobby" + at);
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameListSweep, sweep::casesAtBothSizes(kListCases), sweep::caseAndSizeName(kListCases));

struct TeamCase {
    const char* name;
    /// Typed over the name the multiplayer screen offers; empty keeps that.
    std::string hostName;
    std::vector<std::string> guestNames;
    /// Each guest's team of the lobby's mission; the host takes the first ("North").
    std::vector<int> guestTeams;
    /// The game ends on its time limit, set in the server options to the
    /// least they take, with nobody ahead: lost for all. Else every guest
    /// leaves, and the host's side, the last in the game, wins.
    bool timeRunsOut;
};

/// The widest letters, as many as the name boxes and the wire take.
std::string longGuest(char last) { return std::string(30, 'M').append(1, last); }

const TeamCase kTeamCases[] = {
    {"firstState", "", {"Guest"}, {2}, false},
    // The lobby's mission has four places, two a team.
    {"fullest", std::string(30, 'W'), {longGuest('1'), longGuest('2'), longGuest('3')}, {2, 1, 2}, false},
    {"lost", "", {"Guest"}, {2}, true},
};

std::size_t teamRows(WListBox& list) {
    std::size_t rows = 0;
    for (WListItem* item : list.items())
        if (dynamic_cast<WTeamItem*>(item) != nullptr) ++rows;
    return rows;
}

class TeamGameSweep : public NetworkGameSweep, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(TeamGameSweep, theTeamRowsAndTheEndScreenPassTheCheckAndTheEndScreenCloses) {
    const TeamCase& teamCase = kTeamCases[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = std::string(", ") + teamCase.name + " at " + sweep::sizeName(size);
    NetPeers guests(drive.path() / "guests");
    // The guests hold their squads back until the host has entered the game.
    const std::string goFile = (drive.path() / "guests" / "go").string();
    Findings findings;
    Client* session = nullptr;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::Reach reach{script, driver, findings, root, at};
            sweep::hostAGame(reach, teamCase.hostName, session, false);
            // The host's team, from the lobby's list of the mission's teams.
            reach.clickFound("lobby", "the team list", [&root]() -> WWindow* {
                auto* lobby = findWindow<WGameSetup>(root);
                return lobby != nullptr ? lobby->teamList : nullptr;
            });
            script.settle(3);
            reach.click("lobby, team list", "North");
            script.settle(3);
            if (teamCase.timeRunsOut) setTheLeastTimeLimit(reach);
            sweep::startWithGuests(reach, session, teamCase.guestNames.size(), [&](const std::string& address) {
                for (std::size_t i = 0; i < teamCase.guestNames.size(); ++i)
                    if (!guests.startGuest(address, teamCase.guestNames[i], goFile, NetPeers::kGuestCharacter,
                                           teamCase.guestTeams[i]))
                        return false;
                return true;
            });
            sweep::hireTheFirstAffordable(reach, false);
            script.then([&goFile] { std::ofstream(goFile) << "go\n"; });
            script.waitFor(
                "the game to start", [&session] { return session->started && sweep::shownPlayerList() == nullptr; },
                kNetworkWait);
            script.settle(10);
            // The scores, held: each side under its team's row.
            script.then([&driver] { driver.keyDown(kScoresKey); });
            script.waitFor("the team rows", [] {
                WPlayerList* list = sweep::shownPlayerList();
                return list != nullptr && !list->connectMode() && teamRows(*list->listBox()) >= 2;
            });
            script.settle(5);
            script.then([&] {
                const std::string screen = "player list, team rows" + at;
                WPlayerList* list = sweep::shownPlayerList();
                if (list == nullptr) return findings.missed(screen, "it closed with its key still held");
                findings.check(screen, root);
                sweep::checkPlayerRows(screen, *list->listBox(), findings);
            });
            script.then([&driver] { driver.keyUp(kScoresKey); });
            script.waitFor("the scores to go with their key", [] { return sweep::shownPlayerList() == nullptr; });
            // Every guest leaves: the host's side is the last in the game, and wins it.
            if (!teamCase.timeRunsOut) script.then([&goFile] { std::ofstream(goFile + ".leave") << "leave\n"; });
            script.waitFor(
                "the end screen", [&root] { return findWindow<WMultiEndScreen>(root) != nullptr; },
                // A minute of the game's own time first, where it runs out.
                kNetworkWait * (teamCase.timeRunsOut ? 8 : 4));
            script.settle(5);
            script.then([&] {
                const std::string screen =
                    std::string("network end screen, ") + (teamCase.timeRunsOut ? "lost" : "won") + at;
                auto* end = findWindow<WMultiEndScreen>(root);
                if (end == nullptr) return findings.missed(screen, "it closed by itself");
                const bool failurePicture = std::string(end->picturePath().c_str()).find("fail") != std::string::npos;
                if (failurePicture != teamCase.timeRunsOut)
                    findings.missed(screen, std::string("it shows ") + end->picturePath().c_str());
                findings.check(screen, root);
                sweep::checkPlayerRows(screen, *end->listBox(), findings);
                if (teamRows(*end->listBox()) == 0) findings.missed(screen, "it shows no team row");
            });
            // Left when it has gone: a help box the pointer raised may lie over it meanwhile.
            guidrive::leaveScreen(
                script, "network end screen" + at, [&driver] { return driver.click("Close"); },
                [&root] { return findWindow<WMultiEndScreen>(root) == nullptr; });
            // The session stays: its lobby again, for the next game.
            script.waitFor(
                "the lobby after the game", [&root] { return findWindow<WGameSetup>(root) != nullptr; }, kNetworkWait);
            script.settle(3);
            leaveTheLobby(script, driver, root, "lobby after the game" + at);
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TeamGameSweep, sweep::casesAtBothSizes(kTeamCases), sweep::caseAndSizeName(kTeamCases));

}  // namespace networkgamesweep
