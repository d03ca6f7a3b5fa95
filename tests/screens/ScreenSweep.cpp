#include "tests/screens/ScreenSweep.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/OptionsServices.h"
#include "common/WPopupHelp.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "engine/font/Font.h"
#include "engine/gui/WDialog.h"
#include "engine/network/DPNetwork.h"
#include "engine/style/Style.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WRecruit.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/gui/widgets/WToolScroll.h"
#include "game/net/Client.h"
#include "game/net/PlayerInfo.h"
#include "game/world/Player.h"
#include "main/ProgramMain.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "platform/net/Net.h"
#include "platform/window/Window.h"

extern char** environ;

namespace sweep {
namespace {

/// The manager of the program the sweep runs, while it runs.
WWindowManager* runningWindows = nullptr;

/// With QEL_SWEEP_GRABS naming a folder, each checked screen's last
/// presented picture is written there (as PPM), to look at what was drawn.
void grabScreen(const std::string& screen) {
    const char* folder = std::getenv("QEL_SWEEP_GRABS");
    if (folder == nullptr || runningWindows == nullptr) return;
    platform::HeadlessWindow* native = guidrive::headlessWindowOf(*runningWindows);
    if (native == nullptr || native->screen().empty()) return;
    std::string name = screen;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", native->screenWidth(), native->screenHeight());
    for (const std::uint32_t pixel : native->screen()) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
}

}  // namespace

void Findings::check(const std::string& screen, WWindow& root, const guicheck::LayoutCheckOptions& options) {
    // What was on the screen: the window taking input and the topmost window it holds.
    WWindow* shown = &guicheck::inputScope(root);
    for (WWindow* w = shown->lastChild(); w != nullptr; w = w->previous()) {
        if (w->isVisible() && w->width() > 0) {
            shown = w;
            break;
        }
    }
    // A dialog laid over it without taking the input (a log, a tool window) is what shows on top.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (WWindow* w = shown->lastChild(); w != nullptr; w = w->previous()) {
            if (!w->isVisible() || w->width() <= 0) continue;
            if (dynamic_cast<WDialog*>(w) != nullptr) {
                shown = w;
                deeper = true;
            }
            break;
        }
    }
    checked.push_back(screen + " (" + guicheck::windowPath(*shown) + ")");
    grabScreen(screen);
    guicheck::LayoutCheckOptions withPopupLines = options;
    if (!withPopupLines.scrollsChildren) {
        // A line over the world view, and a help box by the pointer, lay their
        // text out centred on a fixed-width pane and clip it to the text's own
        // width: the pane's empty rest lies past the box on purpose. A tool
        // strip scrolls its groups by the wheel and a drag.
        withPopupLines.scrollsChildren = [](const WWindow& window) {
            return dynamic_cast<const WPopupLine*>(&window) != nullptr ||
                   dynamic_cast<const WPopupHelp*>(&window) != nullptr ||
                   dynamic_cast<const WToolScroll*>(&window) != nullptr;
        };
    }
    if (!withPopupLines.modalParentAllowed) {
        // The character window is a screen of its own, 800 wide over the
        // game or the front end: its name and race boxes hang from it. So is
        // the multiplayer screen, 800 x 480 at the top of the front end: its
        // host and password boxes hang from it.
        withPopupLines.modalParentAllowed = [](const WWindow&, const WWindow& parent) {
            return dynamic_cast<const WCharacter*>(&parent) != nullptr ||
                   dynamic_cast<const WMultiSetup*>(&parent) != nullptr;
        };
    }
    for (const guicheck::LayoutFault& fault : guicheck::checkLayout(root, withPopupLines)) {
        const std::string line = screen + ": " + fault.path + ": " + fault.rule + "\n";
        bool known = false;
        for (const KnownFault& k : knownFaults()) {
            if (screen.find(k.screen) != std::string::npos && fault.path.find(k.path) != std::string::npos &&
                fault.rule.find(k.rule) != std::string::npos) {
                knownFound += line + "    (known: " + k.why + ")\n";
                known = true;
                break;
            }
        }
        if (!known) newFaults += line;
    }
}

void Findings::missed(const std::string& screen, const std::string& why) { misses += screen + ": " + why + "\n"; }

std::string runProgram(const ScreenSize& size, const Script& script, const std::vector<const char*>& arguments,
                       const std::string& dataPath, bool withSound) {
    std::string failure = "the front end never ran";
    setFrontEndForTests([&](WWindowManager* windows) {
        setFrontEndForTests(nullptr);
        auto* runner = new guidrive::ScriptWindow(windows->root());
        guidrive::ScreenDriver driver(*windows);
        runningWindows = windows;
        if (!driver.ready()) {
            failure = "the display is not the headless window";
            runner->close(0);
            return;
        }
        runner->then([size] {
            // The size a player picks on the display page.
            optionsServices().setDisplayMode(size.width, size.height, 32);
        });
        runner->waitFor("the screen to take the size " + sizeName(size),
                        [windows, size] { return windows->width() == size.width && windows->height() == size.height; });
        script(*runner, driver, *windows);
        runner->onEnd = [runner] { quitApplicationOf(runner); };
        runFrontEnd(windows);
        runningWindows = nullptr;
        failure = runner->finished()
                      ? runner->failure()
                      : "the program ended before the script did, at step \"" + runner->stepUnderWay() + "\"";
    });
    // The run ends when the script does, not after the title menu's few headless frames.
    keepFrontEndOpenForTests(true);
    std::vector<const char*> line{"qel", "-path", dataPath.c_str()};
    if (!withSound) line.push_back("-nosound");
    line.insert(line.end(), arguments.begin(), arguments.end());
    programMain(makeArgumentList(static_cast<int>(line.size()), line.data()));
    setFrontEndForTests(nullptr);
    keepFrontEndOpenForTests(false);
    return failure;
}

void report(const Findings& findings) {
    std::string checked;
    for (const std::string& screen : findings.checked) checked += "  " + screen + "\n";
    std::printf("Screens checked:\n%s", checked.c_str());
    if (!findings.knownFound.empty()) std::printf("Known faults, mended elsewhere:\n%s", findings.knownFound.c_str());
    if (!findings.newFaults.empty()) ADD_FAILURE() << "Layout faults:\n" << findings.newFaults;
    if (!findings.misses.empty()) ADD_FAILURE() << "Screens the sweep could not open:\n" << findings.misses;
}

void waitForTheTitleMenu(guidrive::ScriptWindow& script, WWindow& root) {
    script.waitFor("the title menu", [&root] { return guidrive::findWindow<WMainMenu>(root) != nullptr; });
    script.settle();
}

void waitForTheSquad(guidrive::ScriptWindow& script, int frames) {
    script.waitFor(
        "the squad",
        [] {
            WGameMain* main = WGameMain::current();
            Player* viewer = main != nullptr && main->worldView != nullptr ? main->worldView->getPlayer() : nullptr;
            return viewer != nullptr && !viewer->squad.empty();
        },
        frames);
}

// ---- Network games -------------------------------------------------------------------

NetPeers::NetPeers(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

NetPeers::~NetPeers() {
    for (const pid_t pid : pids_) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
        }
    }
}

bool NetPeers::start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    const std::string out = outputPath(pids_.size()).string();
    std::vector<std::string> line{QEL_NETPEER};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : line) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The test's environment, each assignment given replacing its variable.
    std::vector<std::string> assignments(environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::size_t nameLength = equals != nullptr ? static_cast<std::size_t>(equals - *entry) : 0;
        bool replaced = false;
        for (const std::string& given : environment)
            if (given.compare(0, nameLength + 1, *entry, nameLength + 1) == 0) replaced = true;
        if (!replaced) assignments.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& assignment : assignments) envp.push_back(assignment.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    pids_.push_back(pid);
    return true;
}

bool NetPeers::startGuest(const std::string& address, const std::string& name, const std::string& goFile,
                          const char* character, int team) {
    // Seconds a guest stays at most: the run is over long before.
    std::vector<std::string> arguments{"--guest", address, "120", name, character};
    if (!goFile.empty()) arguments.push_back(goFile);
    if (team != 0) arguments.insert(arguments.end(), {"--team", std::to_string(team)});
    return start(arguments);
}

std::string NetPeers::heard(std::size_t peer) const {
    std::ifstream in(outputPath(peer));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path NetPeers::outputPath(std::size_t peer) const {
    return folder_ / ("peer" + std::to_string(peer) + ".out");
}

std::string hostedAddress(Client& client) {
    const auto* transport = dynamic_cast<const DPNetwork*>(client.hostedTransport());
    return transport != nullptr ? platform::net::formatAddress(transport->hostAddress()) : std::string();
}

WPlayerList* shownPlayerList() {
    WGameMain* main = WGameMain::current();
    return main != nullptr && main->playerList != nullptr && main->playerList->isVisible() ? main->playerList : nullptr;
}

void checkRowText(const std::string& screen, const WWindow& row, Font& font, const String& text, const Rect& box,
                  const char* what, Findings& findings) {
    const Point size = font.textSize(text);
    if (text.empty() || (size.x <= box.width() && size.y <= row.height() && box.right <= row.width())) return;
    findings.newFaults += screen + ": " + guicheck::windowPath(row) + ": " + what + " \"" + text.c_str() + "\" is " +
                          std::to_string(size.x) + " wide in a box of " + std::to_string(box.width()) + " ending at " +
                          std::to_string(box.right) + " in a row " + std::to_string(row.width()) + " wide\n";
}

void checkPlayerRows(const std::string& screen, WListBox& list, Findings& findings) {
    Style* style = list.style();
    Font* font = style != nullptr ? style->font_normal : nullptr;
    if (font == nullptr) return findings.missed(screen, "the list has no font to measure its rows with");
    const auto fits = [&](const WWindow& row, const String& text, const Rect& box, const char* what) {
        checkRowText(screen, row, *font, text, box, what, findings);
    };
    for (WListItem* item : list.items()) {
        if (auto* wait = dynamic_cast<WPlayerWait*>(item)) {
            fits(*wait, wait->playerName, wait->nameBox(), "the name");
            fits(*wait, wait->statusText, wait->statusBox(), "the status");
            if (WKickButton* kick = wait->kickButton())
                fits(*kick, kick->label, Rect(0, 0, kick->width(), kick->height()), "the label");
        } else if (auto* score = dynamic_cast<WPlayerItem*>(item)) {
            fits(*score, score->playerName, score->nameBox(), "the name");
            fits(*score, score->aliveText, score->aliveBox(), "the alive count");
        } else if (auto* team = dynamic_cast<WTeamItem*>(item)) {
            fits(*team, team->teamName, Rect(7, 2, team->width() - 32, team->height() - 2), "the team name");
        }
    }
}

void hostAGame(Reach& reach, const std::string& playerName, Client*& session, bool checkTheHostsBox) {
    using guidrive::findWindow;
    guidrive::ScriptWindow& script = reach.script;
    guidrive::ScreenDriver& driver = reach.driver;
    WWindow& root = reach.root;
    waitForTheTitleMenu(script, root);
    reach.click("title menu", "Multiplayer");
    script.waitFor("the multiplayer screen", [&root] { return findWindow<WMultiSetup>(root) != nullptr; });
    script.settle(5);
    if (!playerName.empty()) {
        reach.clickFound("multiplayer screen", "the name box", [&root]() -> WWindow* {
            auto* setup = findWindow<WMultiSetup>(root);
            return setup != nullptr ? setup->nameBox : nullptr;
        });
        script.then([&driver, playerName] {
            driver.pressKey(platform::vk::kEnd);
            for (int i = 0; i < 40; ++i) driver.pressKey(platform::vk::kBack);
            driver.type(playerName);
            driver.pressKey(platform::vk::kReturn);
        });
        script.settle(3);
    }
    reach.clickFound("multiplayer screen", "Host", [&root]() -> WWindow* {
        auto* setup = findWindow<WMultiSetup>(root);
        return setup != nullptr ? setup->hostButton : nullptr;
    });
    script.waitFor("the host's box", [&root] { return findWindow<WCreateServerBox>(root) != nullptr; });
    script.settle(3);
    if (checkTheHostsBox)
        script.then([&findings = reach.findings, &root, at = reach.at] { findings.check("host's box" + at, root); });
    reach.clickFound("host's box", "OK", [&root]() -> WWindow* {
        auto* box = findWindow<WCreateServerBox>(root);
        return box != nullptr ? box->okButton : nullptr;
    });
    script.waitFor(
        "the lobby",
        [&root, &session] {
            auto* lobby = findWindow<WGameSetup>(root);
            session = lobby != nullptr ? lobby->sessionClient() : nullptr;
            return session != nullptr && session->hostedTransport() != nullptr;
        },
        kNetworkWait);
}

void startWithGuests(Reach& reach, Client*& session, std::size_t guests,
                     std::function<bool(const std::string& address)> startGuests) {
    WWindow& root = reach.root;
    // The script's steps outlive the reach: they hold what it refers to.
    reach.script.then([&findings = reach.findings, &session, startGuests = std::move(startGuests)] {
        const std::string address = hostedAddress(*session);
        if (address.empty() || !startGuests(address))
            findings.missed("lobby", "a guest could not be started for " + address);
    });
    reach.script.waitFor(
        "every guest ready in the lobby",
        [&session, guests] {
            std::size_t ready = 0;
            for (PlayerInfo& entry : session->players)
                if (playerinfo::lobbyReady(entry) != 0) ++ready;
            return ready == guests + 1;
        },
        kNetworkWait);
    reach.script.settle(5);
    reach.clickFound("lobby", "Start", [&root]() -> WWindow* {
        auto* lobby = guidrive::findWindow<WGameSetup>(root);
        return lobby != nullptr ? lobby->startButton : nullptr;
    });
}

namespace {

/// The first character the game's points pay for, as its cost line tells the player.
WWindow* firstAffordable(WMultiRecruit& recruit) {
    for (WListItem* row : recruit.list->items()) {
        auto* candidate = dynamic_cast<WRecruitItem*>(row);
        if (candidate != nullptr && recruit.affordable(candidate->portrait->getEntity())) return row;
    }
    return nullptr;
}

}  // namespace

void hireTheFirstAffordable(Reach& reach, bool checkScreens) {
    using guidrive::findWindow;
    guidrive::ScriptWindow& script = reach.script;
    guidrive::ScreenDriver& driver = reach.driver;
    WWindow& root = reach.root;
    const auto check = [&reach, checkScreens](const std::string& screen) {
        if (!checkScreens) return;
        reach.script.then([&findings = reach.findings, &root = reach.root, screen] { findings.check(screen, root); });
    };
    script.waitFor(
        "the squad selection", [&root] { return findWindow<WMultiRecruit>(root) != nullptr; }, kNetworkWait);
    script.settle(5);
    check("squad selection" + reach.at);
    script.waitFor("an affordable character in view", [&root, &driver] {
        auto* recruit = findWindow<WMultiRecruit>(root);
        WWindow* row = recruit != nullptr ? firstAffordable(*recruit) : nullptr;
        if (row == nullptr) return false;
        WWindow* hit = guicheck::windowTakingClickAt(root, guidrive::centreOnScreen(*row));
        if (hit != nullptr && (hit == row || hit->isDescendantOf(row))) return true;
        driver.turnWheel(guidrive::centreOnScreen(*recruit->list), -1);
        return false;
    });
    reach.clickFound("squad selection", "the first affordable character", [&root]() -> WWindow* {
        auto* recruit = findWindow<WMultiRecruit>(root);
        return recruit != nullptr ? firstAffordable(*recruit) : nullptr;
    });
    script.settle(2);
    reach.clickFound("squad selection", "the hire arrow", [&root]() -> WWindow* {
        auto* recruit = findWindow<WMultiRecruit>(root);
        return recruit != nullptr ? recruit->hireButton : nullptr;
    });
    script.settle(2);
    check("squad selection, a character hired" + reach.at);
    reach.clickFound("squad selection", "Done", [&root]() -> WWindow* {
        auto* recruit = findWindow<WMultiRecruit>(root);
        return recruit != nullptr ? recruit->doneButton : nullptr;
    });
}

}  // namespace sweep
