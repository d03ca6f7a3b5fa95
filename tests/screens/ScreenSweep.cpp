#include "tests/screens/ScreenSweep.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "campaign/Campaign.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "campaign/world_map_screen/WWorldMenu.h"
#include "common/OptionsServices.h"
#include "common/WPopupHelp.h"
#include "common/WQELButton.h"
#include "common/WQELStatus.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/gui/WDialog.h"
#include "engine/time/Clock.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/widgets/WToolScroll.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/Player.h"
#include "main/ProgramMain.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/gfx/Presenter.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"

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
    if (!withPopupLines.holdsTheInput) {
        // The wait screen over work running inside one call takes every click and key
        // over its parent until the work ends.
        withPopupLines.holdsTheInput = [](const WWindow& window) {
            return dynamic_cast<const WQELStatus*>(&window) != nullptr;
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

bool writeStarterCampaignSave(const String& path) {
    Campaign campaign;
    if (!campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false)) return false;
    const CoreMission& outpost = campaign.coreMissions.front();
    campaign.partyX = static_cast<float>(outpost.locX);
    campaign.partyY = static_cast<float>(outpost.locY);
    campaign.currentMissionFile = String();
    // The fullest mission list: every mission visited, the first done.
    for (const CoreMission& mission : campaign.coreMissions) campaign.addVisitedMission(mission.name);
    campaign.completedMissions.push_back(outpost.name);
    {
        const menutest::RunWorld making;
        for (const char* name : {"scout", "medic"}) {
            auto* member = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
            if (member == nullptr) return false;
            member->displayName = String(name);
            member->playerIndex = campaignmissiongen::kSquadPlayer;
            campaign.storeCarriedEntity(member->getHandle());
        }
    }
    SaveHeader header;
    header.campaignSave = 1;
    const bool saved = campaign.saveGame(path, nullptr, header, nullptr, false);
    campaign.clear();
    return saved;
}

void openLoadScreen(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings, WWindow& root) {
    waitForTheTitleMenu(script, root);
    script.then([&driver, &findings] {
        if (!driver.click("Load Game")) findings.missed("title menu", "its Load Game takes no click");
    });
    script.waitFor("the load screen", [&root] { return guidrive::findWindow<WSaveLoad>(root) != nullptr; });
    script.settle(5);
}

void openTheStarterWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                            WWindow& root) {
    // Made with the program's own data and rules, before the load screen lists the folder.
    script.then([&findings] {
        if (!writeStarterCampaignSave(String("/c:/starter campaign.sav")))
            findings.missed("world map", "the starter campaign could not be saved");
    });
    openLoadScreen(script, driver, findings, root);
    script.then([&driver, &findings, &root] {
        auto* load = guidrive::findWindow<WSaveLoad>(root);
        if (load == nullptr || load->actionButton == nullptr || !driver.click(*load->actionButton))
            findings.missed("load screen", "its Load takes no click");
    });
    script.waitFor(
        "the world map", [&root] { return guidrive::findWindow<WCampaignWindow>(root) != nullptr; }, 1200);
    script.settle(20);
}

void openTheWorldMapsMenu(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                          WWindow& root) {
    script.then([&driver, &findings, &root] {
        auto* map = guidrive::findWindow<WCampaignWindow>(root);
        if (map == nullptr || map->menuButton() == nullptr || !driver.click(*map->menuButton()))
            findings.missed("world map", "its menu button takes no click");
    });
    script.waitFor("the world map's menu", [&root] { return guidrive::findWindow<WWorldMenu>(root) != nullptr; });
    script.settle(5);
}

void forEachWindow(WWindow& window, const std::function<void(WWindow&)>& action) {
    action(window);
    for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) forEachWindow(*child, action);
}

Point stripEdge(const WWindow& strip) {
    const Point origin = strip.screenOrigin();
    return Point(origin.x + 2, origin.y + strip.height() / 2);
}

void report(const Findings& findings) {
    std::string checked;
    for (const std::string& screen : findings.checked) checked += "  " + screen + "\n";
    std::printf("Screens checked:\n%s", checked.c_str());
    if (!findings.knownFound.empty()) std::printf("Known faults, mended elsewhere:\n%s", findings.knownFound.c_str());
    if (!findings.newFaults.empty()) ADD_FAILURE() << "Layout faults:\n" << findings.newFaults;
    if (!findings.misses.empty()) ADD_FAILURE() << "Screens the sweep could not open:\n" << findings.misses;
}

namespace {

/// What the slow clock added to the real tick count, and whether it runs on.
struct SlowClock {
    bool running = false;
    std::uint32_t added = 0;
};

SlowClock& slowClock() {
    static SlowClock clock;
    return clock;
}

}  // namespace

WorkScreenWatch::WorkScreenWatch(WWindowManager& windows, Findings& findings, Finder find)
    : windows_(windows), findings_(findings), find_(std::move(find)) {
    slowClock() = SlowClock{};
    platform::setTickSource(nullptr);
    const std::uint32_t base = platform::tickCount();
    const auto start = std::chrono::steady_clock::now();
    platform::setTickSource([base, start] {
        SlowClock& clock = slowClock();
        if (clock.running) clock.added += 150;
        const auto real =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        return base + static_cast<std::uint32_t>(real) + clock.added;
    });
}

WorkScreenWatch::~WorkScreenWatch() {
    // The program is gone: its clock starts again from the real count.
    platform::setTickSource(nullptr);
    resetClockForTests();
}

std::shared_ptr<WorkScreenWatch> WorkScreenWatch::install(WWindowManager& windows, Findings& findings, Finder find) {
    // A fresh program: no wait screen has shown its work complete yet.
    WQELStatus::resetForTests();
    auto watch = std::make_shared<WorkScreenWatch>(windows, findings, std::move(find));
    windows.framePainted = [watch] { watch->painted(); };
    return watch;
}

void WorkScreenWatch::painted() {
    if (expected_.empty() || seen_) return;
    WWindow* shown = find_(windows_);
    if (shown == nullptr) return;
    // What the frame drew shows at the next loop's start; the work may end first.
    platform::gfx::presentScreenChanges();
    findings_.check(expected_, windows_);
    seen_ = true;
    if (whenPainted_)
        whenPainted_(*shown);
    else
        slowClock().running = false;
}

void WorkScreenWatch::seeDuring(guidrive::ScriptWindow& script, const std::string& screen,
                                std::function<void()> startWork, int frames) {
    start(script, screen, std::move(startWork));
    waitUntilGone(script, screen, frames);
}

void WorkScreenWatch::start(guidrive::ScriptWindow& script, const std::string& screen, std::function<void()> startWork,
                            std::function<void(WWindow& shown)> whenPainted) {
    std::shared_ptr<WorkScreenWatch> self = shared_from_this();
    script.then([self, screen, whenPainted = std::move(whenPainted)] {
        self->expected_ = screen;
        self->whenPainted_ = whenPainted;
        self->seen_ = false;
        slowClock().running = true;
    });
    // A person takes longer than a few frames: what waits on the time after a
    // screen opens (a guard against a key held on) has let go.
    script.settle(3);
    script.then(std::move(startWork));
}

void WorkScreenWatch::waitUntilGone(guidrive::ScriptWindow& script, const std::string& screen, int frames) {
    std::shared_ptr<WorkScreenWatch> self = shared_from_this();
    // It has no control to leave it by: it goes when the work ends.
    script.waitFor(
        screen + " to be painted and to go when the work ends",
        [self] { return self->seen_ && self->find_(self->windows_) == nullptr; }, frames);
    script.then([self] {
        self->expected_.clear();
        self->whenPainted_ = nullptr;
        slowClock().running = false;
    });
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

}  // namespace sweep
