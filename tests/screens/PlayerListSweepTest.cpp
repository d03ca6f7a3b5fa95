// The player list of a network game at each screen size. The program hosts a
// game on the loopback from its multiplayer screen as a player does, with
// quiet guests (netpeer --guest, processes of their own) as the other
// players; the host picks a squad and enters the game, where the list shows
// who it waits for, with a kick button on each guest's row, and once the
// game runs the scores its key shows while held. First with one guest and
// the names a player first meets, whose kick button is clicked; then with
// every place of the lobby's mission taken and the longest names. A guest
// who leaves the running game is named on the host's bar as it happens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "engine/font/Font.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WChat.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/WPortrait.h"
#include "game/net/Client.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

using sweep::checkPlayerRows;
using sweep::hireTheFirstAffordable;
using sweep::kNetworkWait;
using sweep::shownPlayerList;
using Guests = sweep::NetPeers;

/// The key the starter bindings give the scores.
constexpr std::uint8_t kScoresKey = platform::vk::kF1 + 7;

struct ListCase {
    const char* name;
    /// Typed over the name the multiplayer screen offers; empty keeps that.
    std::string hostName;
    std::vector<std::string> guestNames;
    /// Click the first guest's kick button; else the guests enter when told.
    bool kickAGuest;
    /// What the host says in the chat bar.
    std::string chatLine;
};

/// The widest letters, as many as the name boxes and the wire take.
const std::string kLongHost(30, 'W');
/// A chat line as long as the bar's box shows, in wide letters.
const std::string kLongChat = "WE HOLD THE NORTH GATE UNTIL THE SECOND SQUAD REACHES THE WATERWORKS, THEN WE MOVE";
std::string longGuest(char last) { return std::string(30, 'M') + last; }

const ListCase kCases[] = {
    {"firstState", "", {"Guest"}, true, "hello"},
    // The lobby's mission has four places.
    {"fullest", kLongHost, {longGuest('1'), longGuest('2'), longGuest('3')}, false, kLongChat},
};

/// The kick buttons take part in the check as the controls they are.
guicheck::LayoutCheckOptions withKickButtons() {
    guicheck::LayoutCheckOptions options;
    options.isControl = [](const WWindow& window) { return dynamic_cast<const WKickButton*>(&window) != nullptr; };
    return options;
}

class PlayerListSweep : public sweep::SweepFixture,
                        public testing::WithParamInterface<std::tuple<std::size_t, ScreenSize>> {
protected:
    void SetUp() override {
        // The loopback only, on ports the system picks: parallel runs never meet.
        ::setenv("QEL_NET_BIND", "127.0.0.1", 1);
        ::setenv("QEL_NET_PORT", "0", 1);
        ::setenv("QEL_NET_DISCOVERY_PORT", "0", 1);
    }
};

TEST_P(PlayerListSweep, theListPassesTheLayoutCheckAndItsControlsWork) {
    const ListCase& listCase = kCases[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = std::string(", ") + listCase.name + " at " + sweep::sizeName(size);
    Guests guests(drive.path() / "guests");
    // The guests hold their squads back until told: the host's list waits for them meanwhile.
    const std::string goFile = (drive.path() / "guests" / "go").string();
    Findings findings;
    Client* session = nullptr;
    const std::string failure = sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver,
                                                            WWindowManager& windows) {
        WWindow& root = windows;
        const auto clickOr = [&](const std::string& screen, auto control) {
            script.then([&driver, &findings, screen, control] {
                WWindow* window = control();
                if (window == nullptr || !driver.click(*window)) findings.missed(screen, "its control takes no click");
            });
        };
        sweep::Reach reach{script, driver, findings, root, at};
        sweep::hostAGame(reach, listCase.hostName, session, true);
        sweep::startWithGuests(reach, session, listCase.guestNames.size(), [&](const std::string& address) {
            for (const std::string& name : listCase.guestNames)
                if (!guests.startGuest(address, name, goFile)) return false;
            return true;
        });
        // The squad: the first character offered, hired and taken.
        hireTheFirstAffordable(reach, true);
        // In the game the list shows who the host waits for.
        const std::size_t players = listCase.guestNames.size() + 1;
        script.waitFor(
            "the list of players waited for",
            [players] {
                WPlayerList* list = shownPlayerList();
                return list != nullptr && list->connectMode() && list->listBox()->items().size() == players;
            },
            kNetworkWait);
        script.settle(10);
        script.then([&, players] {
            WPlayerList* list = shownPlayerList();
            const std::string screen = "player list, waiting" + at;
            if (list == nullptr) return findings.missed(screen, "it closed before all players were in");
            findings.check(screen, root, withKickButtons());
            checkPlayerRows(screen, *list->listBox(), findings);
            std::size_t kicks = 0;
            for (WListItem* item : list->listBox()->items())
                if (auto* row = dynamic_cast<WPlayerWait*>(item); row != nullptr && row->kickButton() != nullptr)
                    ++kicks;
            // The names as typed and sent, not cut or changed on the way.
            std::vector<std::string> names(listCase.guestNames);
            if (!listCase.hostName.empty()) names.push_back(listCase.hostName);
            for (const std::string& name : names) {
                bool shown = false;
                for (WListItem* item : list->listBox()->items())
                    if (auto* row = dynamic_cast<WPlayerWait*>(item); row != nullptr && row->playerName == name.c_str())
                        shown = true;
                if (!shown) findings.missed(screen, "no row shows the name " + name);
            }
            if (kicks != listCase.guestNames.size())
                findings.missed(screen, "it shows " + std::to_string(kicks) + " kick buttons for " +
                                            std::to_string(listCase.guestNames.size()) + " guests");
        });
        if (listCase.kickAGuest) {
            clickOr("player list", []() -> WWindow* {
                WPlayerList* list = shownPlayerList();
                if (list == nullptr) return nullptr;
                for (WListItem* item : list->listBox()->items())
                    if (auto* row = dynamic_cast<WPlayerWait*>(item); row != nullptr && row->kickButton() != nullptr)
                        return row->kickButton();
                return nullptr;
            });
            script.waitFor(
                "the kicked guest to be told",
                [&guests] { return guests.heard(0).find("guest kicked") != std::string::npos; }, kNetworkWait);
        } else {
            script.then([&goFile] { std::ofstream(goFile) << "go\n"; });
        }
        // Everybody in: the game starts and the list goes.
        script.waitFor(
            "the game to start", [&session] { return session->started && shownPlayerList() == nullptr; }, kNetworkWait);
        script.settle(10);
        // The chat bar its key opens, a line typed, checked and sent by Return;
        // then the line over the game.
        script.then([&driver] { driver.pressKey(platform::vk::kReturn); });
        script.waitFor("the chat bar", [&root] { return findWindow<WChat>(root) != nullptr; });
        script.then([&driver, &listCase] { driver.type(listCase.chatLine); });
        script.settle(3);
        script.then([&] { findings.check("chat bar" + at, root); });
        guidrive::leaveScreen(
            script, "chat bar" + at,
            [&driver] {
                driver.pressKey(platform::vk::kReturn);
                return true;
            },
            [&root] { return findWindow<WChat>(root) == nullptr; });
        script.waitFor("the line over the game", [&root] { return findWindow<WPopupLine>(root) != nullptr; });
        script.settle(3);
        script.then([&] { findings.check("the game, a chat line shown" + at, root); });
        // The scores show while their key is held and go when it is let go.
        script.then([&driver] { driver.keyDown(kScoresKey); });
        script.waitFor("the scores", [] {
            WPlayerList* list = shownPlayerList();
            return list != nullptr && !list->connectMode();
        });
        script.settle(5);
        script.then([&, players] {
            const std::string screen = "player list, scores" + at;
            WPlayerList* list = shownPlayerList();
            if (list == nullptr) return findings.missed(screen, "it closed with its key still held");
            findings.check(screen, root);
            checkPlayerRows(screen, *list->listBox(), findings);
            std::size_t rows = 0;
            for (WListItem* item : list->listBox()->items())
                if (dynamic_cast<WPlayerItem*>(item) != nullptr) ++rows;
            // A guest kicked while the game started had entered it on every machine: it keeps its row.
            if (rows != players)
                findings.missed(screen, "it shows " + std::to_string(rows) + " players of " + std::to_string(players));
        });
        script.then([&driver] { driver.keyUp(kScoresKey); });
        script.waitFor("the scores to go with their key", [] { return shownPlayerList() == nullptr; });
        // Escape leaves them too, the key still held.
        script.then([&driver] { driver.keyDown(kScoresKey); });
        script.waitFor("the scores again", [] { return shownPlayerList() != nullptr; });
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("the scores to go with Escape", [] { return shownPlayerList() == nullptr; });
        script.then([&driver] { driver.keyUp(kScoresKey); });
        script.settle(3);
    });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

/// The host's bar lines as the player reads them, each without its line breaks.
std::vector<std::string> barLines() {
    std::vector<std::string> lines;
    WGameMain* main = WGameMain::current();
    if (main == nullptr || main->gameBar == nullptr) return lines;
    for (const MarkupLine& line : main->gameBar->messageList()->markup().lines()) {
        std::string text = line.text.c_str();
        std::erase(text, '\n');
        if (!text.empty()) lines.push_back(text);
    }
    return lines;
}

struct LeavingGuest {
    const char* name;
    /// The ready-made character it plays, or "-" to watch without a squad.
    const char* character;
};

const LeavingGuest kLeavingGuests[] = {{"withASquad", sweep::NetPeers::kGuestCharacter}, {"watching", "-"}};

class PlayerLeftNotice : public PlayerListSweep {};

// The host plays on with one guest, with a squad or watching; the guest
// leaves the session, and the host's bar says so with the guest's name, once.
TEST_F(PlayerLeftNotice, aGuestLeavingTheRunningGameIsNamedOnTheHostsBar) {
    for (const LeavingGuest& leaving : kLeavingGuests) {
        SCOPED_TRACE(leaving.name);
        Guests guests(drive.path() / "guests" / leaving.name);
        const std::string goFile = (drive.path() / "guests" / leaving.name / "go").string();
        const std::string guestName = "Wanderer";
        Findings findings;
        Client* session = nullptr;
        std::vector<std::string> before, after;
        const std::string failure = sweep::runProgram(
            ScreenSize{1024, 768}, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
                WWindow& root = windows;
                sweep::Reach reach{script, driver, findings, root, std::string()};
                sweep::hostAGame(reach, std::string(), session, false);
                sweep::startWithGuests(reach, session, 1, [&](const std::string& address) {
                    return guests.startGuest(address, guestName, goFile, leaving.character);
                });
                hireTheFirstAffordable(reach, false);
                script.then([&goFile] { std::ofstream(goFile) << "go\n"; });
                script.waitFor(
                    "the game to start", [&session] { return session->started && shownPlayerList() == nullptr; },
                    kNetworkWait);
                script.settle(10);
                script.then([&] {
                    before = barLines();
                    std::ofstream(goFile + ".leave") << "leave\n";
                });
                script.waitFor(
                    "the guest to leave", [&guests] { return guests.heard(0).find("guest left") != std::string::npos; },
                    kNetworkWait);
                script.waitFor(
                    "the host to play on without the guest",
                    [&session, &guestName] {
                        for (const String& name : session->departedPlayers)
                            if (name == guestName.c_str()) return true;
                        return false;
                    },
                    kNetworkWait * 4);
                script.settle(5);
                script.then([&] { after = barLines(); });
            });
        EXPECT_EQ(failure, "") << "the script waited in vain";
        sweep::report(findings);
        ASSERT_GE(after.size(), before.size());
        const std::vector<std::string> added(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
        std::size_t told = 0;
        for (const std::string& line : added)
            if (line.find("has left the game.") != std::string::npos) ++told;
        EXPECT_EQ(told, 1u) << "the bar says once that a player left; it shows:\n" << testing::PrintToString(added);
        EXPECT_NE(testing::PrintToString(added).find(guestName), std::string::npos) << "and names him";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayerListSweep, sweep::casesAtBothSizes(kCases), sweep::caseAndSizeName(kCases));

}  // namespace
