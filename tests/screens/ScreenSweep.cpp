/*
 * Drives the real program through its screens in headless runs and judges each screen's layout,
 * gathering what it finds for one report at the end. runProgram hooks into the front end, queues
 * steps on a ScriptWindow and returns the script's failure as text. Most of the functions below
 * merely add steps to that script: they return before a step has run, so whatever the steps refer
 * to must live until the program ends. Findings collects faults and missed screens along the way,
 * and report turns them into test failures. Further helpers write campaign saves, find and click
 * entities, watch screens that show while work runs, and start other processes as guests of a
 * network game.
 */
#include "tests/screens/ScreenSweep.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "campaign/world_map_screen/WWorldMenu.h"
#include "common/OptionsServices.h"
#include "common/WPopupHelp.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELStatus.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/font/Font.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapProjection.h"
#include "engine/network/DPNetwork.h"
#include "engine/render/Render.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WRecruit.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/gui/widgets/WToolScroll.h"
#include "game/net/Client.h"
#include "game/net/PlayerInfo.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/SkirmishFolder.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/gfx/Presenter.h"
#include "platform/net/Net.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "script/TaggedEntities.h"

// POSIX leaves it to the program to declare this; NetPeers::start copies the variables from it for
// the processes it spawns.
extern char** environ;

namespace sweep {
namespace {

/// The manager of the program the sweep runs, while it runs.
WWindowManager* runningWindows = nullptr;

/// With QEL_SWEEP_GRABS naming a folder, each checked screen's last
/// presented picture is written there (as PPM), to look at what was drawn.
void grabScreen(const std::string& screen) {
    // Without the variable nothing is written, so an ordinary run leaves no files behind.
    const char* folder = std::getenv("QEL_SWEEP_GRABS");
    if (folder == nullptr || runningWindows == nullptr) return;
    platform::HeadlessWindow* native = guidrive::headlessWindowOf(*runningWindows);
    if (native == nullptr || native->screen().empty()) return;
    // The screen's name becomes a file name: each character that is not a letter or digit turns
    // into "_", so "host's box" is written as host_s_box.ppm. Names that differ in such characters
    // alone share one file, and the later picture replaces the earlier.
    std::string name = screen;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    // A binary PPM: this text header with the size and the highest value 255, then three bytes per
    // pixel with no padding between rows.
    std::fprintf(file, "P6\n%d %d\n255\n", native->screenWidth(), native->screenHeight());
    for (const std::uint32_t pixel : native->screen()) {
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00123456 is written
        // as the bytes 12 34 56.
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
}

/// The picture the program last presented, as the screen shows it; empty when it shows none.
guicheck::Picture presentedPicture() {
    guicheck::Picture picture;
    platform::HeadlessWindow* native = runningWindows != nullptr ? guidrive::headlessWindowOf(*runningWindows) : nullptr;
    if (native == nullptr || native->screen().empty()) return picture;
    picture.width = native->screenWidth();
    picture.height = native->screenHeight();
    picture.pixels.reserve(native->screen().size());
    // The top byte is dropped so that colours compare by red, green and blue alone: 0xFF123456 is
    // kept as 0x123456.
    for (const std::uint32_t pixel : native->screen()) picture.pixels.push_back(pixel & 0xFFFFFF);
    // A picture whose pixel count does not match its size is given up as empty, so whoever indexes
    // it by row and column can rely on width times height pixels being there.
    if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return {};
    return picture;
}

}  // namespace

// Checks the whole tree under root and files each fault as known or new. The first part merely
// works out which window to name in the list of checked screens; the check itself starts from root
// whatever that window is. The caller's options are copied, and the sweep's own exceptions fill in
// those the caller left unset.
void Findings::check(const std::string& screen, WWindow& root, const guicheck::LayoutCheckOptions& options) {
    // What was on the screen: the window taking input and the topmost window it holds.
    WWindow* shown = &guicheck::inputScope(root);
    // The last child is taken as the topmost, so the walk goes backwards and stops at the first
    // visible one with any width. If there is none, the window taking input is named itself.
    for (WWindow* w = shown->lastChild(); w != nullptr; w = w->previous()) {
        if (w->isVisible() && w->width() > 0) {
            shown = w;
            break;
        }
    }
    // A dialog laid over it without taking the input (a log, a tool window) is what shows on top.
    for (bool deeper = true; deeper;) {
        // Each round looks at the topmost visible child alone: a dialog becomes the window shown
        // and is searched in turn, while anything else ends the search, even if a dialog lies
        // beneath it.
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
    // A copy, since the caller may use the same options for the next screen, and the picture set
    // below lives no longer than this call.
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
    // Texts are also judged against what the screen shows: edges across them, contrast.
    const guicheck::Picture picture = presentedPicture();
    // The picture is used when it has the root's exact size, because window coordinates then fall
    // on its pixels one to one. Just after a change of size the last picture may still have the
    // old one. A picture the caller gave is left in place.
    if (withPopupLines.picture == nullptr && !picture.pixels.empty() && picture.width == root.width() &&
        picture.height == root.height())
        withPopupLines.picture = &picture;
    for (const guicheck::LayoutFault& fault : guicheck::checkLayout(root, withPopupLines)) {
        const std::string line = screen + ": " + fault.path + ": " + fault.rule + "\n";
        // A fault counts as known when the screen, the path and the rule each contain the text of
        // one entry. They are matched as parts, so an entry for "lobby" also covers "lobby at"
        // some size. The first entry that fits supplies the reason.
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

// Notes a screen that could not be reached. The script is not stopped: the wait that usually
// follows a failed click runs out and names the step as well.
void Findings::missed(const std::string& screen, const std::string& why) { misses += screen + ": " + why + "\n"; }

// Runs the program once in this process, with the script in its front end, and returns an empty
// text if the script got through. The failure starts out as "never ran", so a program that stops
// before its front end opens is reported too.
std::string runProgram(const ScreenSize& size, const Script& script, const std::vector<const char*>& arguments,
                       const std::string& dataPath, bool withSound) {
    std::string failure = "the front end never ran";
    setFrontEndForTests([&](WWindowManager* windows) {
        // The hook takes itself out before anything else, so it serves one opening of the front
        // end per run.
        setFrontEndForTests(nullptr);
        auto* runner = new guidrive::ScriptWindow(windows->root());
        // The driver lives on this callback's stack while the steps refer to it. That holds
        // because runFrontEnd, called below, does not return until the front end is over.
        guidrive::ScreenDriver driver(*windows);
        runningWindows = windows;
        // The driver needs the headless window for its input; without it the front end is not run
        // at all and the reason is returned.
        if (!driver.ready()) {
            failure = "the display is not the headless window";
            runner->close(0);
            return;
        }
        // Queued ahead of the caller's steps, so these find the screen already at the size asked
        // for.
        runner->then([size] {
            // The size a player picks on the display page.
            optionsServices().setDisplayMode(size.width, size.height, 32);
        });
        // The change need not be done when the call returns, so the script waits until the root
        // window has taken both the width and the height.
        runner->waitFor("the screen to take the size " + sizeName(size),
                        [windows, size] { return windows->width() == size.width && windows->height() == size.height; });
        script(*runner, driver, *windows);
        // The end of the script, whether it passed or failed, asks the program to quit, which lets
        // runFrontEnd return.
        runner->onEnd = [runner] { quitApplicationOf(runner); };
        runFrontEnd(windows);
        runningWindows = nullptr;
        // A program that quits early leaves a script with no failure of its own, so that case is
        // told apart here and reported with the step it had reached.
        failure = runner->finished()
                      ? runner->failure()
                      : "the program ended before the script did, at step \"" + runner->stepUnderWay() + "\"";
    });
    // The run ends when the script does, not after the title menu's few headless frames.
    keepFrontEndOpenForTests(true);
    // The line holds borrowed pointers: dataPath and the texts in arguments must stay alive until
    // programMain returns. With sound off it reads: qel -path <data> -nosound, then the caller's
    // arguments.
    std::vector<const char*> line{"qel", "-path", dataPath.c_str()};
    if (!withSound) line.push_back("-nosound");
    line.insert(line.end(), arguments.begin(), arguments.end());
    programMain(makeArgumentList(static_cast<int>(line.size()), line.data()));
    // Both settings are global to the process and would carry over to the next run. The hook also
    // refers to this function's locals, so it must not outlast the call when the front end never
    // opened to clear it.
    setFrontEndForTests(nullptr);
    keepFrontEndOpenForTests(false);
    return failure;
}

// Writes the skirmish into the folder and starts the program straight in it. The folder comes
// before the starter data in the search path, with a closing slash: /tmp/a gives "/tmp/a/;"
// followed by the starter data.
std::string runOnTheSkirmish(const ScreenSize& size, const std::filesystem::path& folder, const Script& script,
                             const std::vector<const char*>& arguments) {
    if (!smokemission::writeSkirmish(folder)) return "the skirmish was not written";
    std::vector<const char*> line{"-mission", "missions/skirmish.mis"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return runProgram(
        size,
        [&script](guidrive::ScriptWindow& steps, guidrive::ScreenDriver& driver, WWindowManager& windows) {
            // Queued first, so the caller's steps can count on a game view and a squad that is not
            // empty.
            waitForTheGameAndItsSquad(steps);
            script(steps, driver, windows);
        },
        line, (folder / "").string() + ";" + QEL_STARTER_DATA);
}

// Adds the steps from the title menu to the load screen. The driver, the findings and the root are
// held by reference and must outlive the script.
void openLoadScreen(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings, WWindow& root) {
    waitForTheTitleMenu(script, root);
    script.then([&driver, &findings] {
        // A click that is not taken is noted here, and the wait below then fails as well, so the
        // report gives the cause beside the symptom.
        if (!driver.click("Load Game")) findings.missed("title menu", "its Load Game takes no click");
    });
    script.waitFor("the load screen", [&root] { return guidrive::findWindow<WSaveLoad>(root) != nullptr; });
    script.settle(5);
}

void openTheStarterWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                            WWindow& root) {
    // Made with the program's own data and rules, before the load screen lists the folder.
    script.then([&findings] {
        // This step comes before the wait for the title menu, which openLoadScreen adds after it.
        if (!writeStarterCampaignSave(String("/c:/starter campaign.sav")))
            findings.missed("world map", "the starter campaign could not be saved");
    });
    openLoadScreen(script, driver, findings, root);
    loadTheCampaignSave(script, driver, findings, root);
    script.settle(20);
}

// Call it with the world map open: the step looks the map up when it runs, and a missing map, a
// missing button and a click not taken are reported alike.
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

// Visits the window before its children, and the children from first to last, depth first. The
// next sibling is read after the action has run on a child, so the action must not close the
// window it is given.
void forEachWindow(WWindow& window, const std::function<void(WWindow&)>& action) {
    action(window);
    for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) forEachWindow(*child, action);
}

// A point two pixels in from the left edge at half height, clear of what lies further along the
// strip. A strip at (100, 50) that is 20 high gives (102, 60).
Point stripEdge(const WWindow& strip) {
    const Point origin = strip.screenOrigin();
    return Point(origin.x + 2, origin.y + strip.height() / 2);
}

// Known faults are printed and do not fail the test; new faults and missed screens each add one
// failure holding the whole list. Call it once the run is over, as it reads what has been gathered
// so far.
void report(const Findings& findings) {
    std::string checked;
    for (const std::string& screen : findings.checked) checked += "  " + screen + "\n";
    std::printf("Screens checked:\n%s", checked.c_str());
    if (!findings.knownFound.empty()) std::printf("Known faults, mended elsewhere:\n%s", findings.knownFound.c_str());
    if (!findings.newFaults.empty()) ADD_FAILURE() << "Layout faults:\n" << findings.newFaults;
    if (!findings.misses.empty()) ADD_FAILURE() << "Screens the sweep could not open:\n" << findings.misses;
}

// Turns a point of the world into a screen point for this view. With the view at (10, 20), an
// offset of (400, 300) and a projected point of (-50, 20), the result is (360, 340). It needs a
// loaded world, and the answer holds until the view moves.
Point onScreen(WGameWorld& view, const Vector3& point) {
    // The map's projection about the view's centre.
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    const Point projected = theWorld->map.projection().worldToScreen(point);
    const Point origin = view.screenOrigin();
    return Point(origin.x + projected.x + half.x, origin.y + projected.y + half.y);
}

// Adds four stages: glide the view to the entity, wait for the glide to end, search for a spot
// where the view reports the entity under the pointer, and click there. Each stage asks done
// first, so when the goal is already reached the steps pass without a click. The entity is looked
// up anew by find each time, as it may be gone by then.
void clickEntity(Reach& reach, const std::string& name, std::function<Entity*()> find, int button,
                 std::function<bool()> done) {
    Findings& f = reach.findings;
    guidrive::ScreenDriver& d = reach.driver;
    reach.script.then([&f, name, find, done] {
        if (done()) return;
        WGameMain* main = WGameMain::current();
        Entity* entity = find();
        if (main == nullptr || entity == nullptr)
            f.missed(name, "no " + name + " to click");
        else
            main->worldView->glideToEntity(entity->getHandle());
    });
    reach.script.waitFor("the view over the " + name, [done] {
        WGameMain* main = WGameMain::current();
        // done is asked before the view, so a goal that closed the game view does not hold up the
        // script.
        return done() || (main != nullptr && !main->worldView->isGliding());
    });
    reach.script.settle(5);
    // The pointer moved over the body, a little higher each time, until the
    // view shows it over the entity (as the cursor tells a person). The view
    // picks what lies under the pointer as it draws, a frame or two after a
    // move: each place is rested on three frames before the view is asked,
    // or its answer belongs to the place before.
    auto tries = std::make_shared<int>(0);
    // These counters and the point are shared because the steps run after this function has
    // returned; the point is also read by the last step, which clicks where the search stopped.
    auto frame = std::make_shared<int>(0);
    auto at = std::make_shared<Point>(-1, -1);
    reach.script.waitFor(
        "the pointer over the " + name,
        [&d, find, tries, frame, at, done] {
            if (done()) return true;
            WGameMain* main = WGameMain::current();
            Entity* entity = find();
            if (main == nullptr || entity == nullptr) return false;
            // Four frames to a place: on phase 0 the pointer moves, phases 1 and 2 let the view
            // draw, and phase 3 asks what it hovers over. The limit of 240 frames therefore allows
            // 60 places, which is three rounds of the 20.
            const int phase = (*frame)++ % 4;
            if (phase == 3 && main->worldView->hoveredEntity == entity->getHandle()) return true;
            if (phase != 0) return false;
            // Steps run from 0 to 19, and two share a height because step / 2 is a whole-number
            // division: steps 6 and 7 both use 0.05 + 0.1 * 3 = 0.35 of the scaled body height.
            // The odd one of each pair aims 3 pixels further right. The heights go from 0.05 up to
            // 0.95.
            const int step = (*tries)++ % 20;
            Vector3 body = entity->worldPosition();
            body.y +=
                static_cast<float>(entity->farCorner.y - entity->position.y) * 0.25f * (0.05f + 0.1f * (step / 2));
            const Point drawn = onScreen(*main->worldView, body);
            *at = Point(drawn.x + (step % 2 == 0 ? 0 : 3), drawn.y);
            // Moving ends this try with false; the answer for this place comes three frames later.
            d.moveTo(*at);
            return false;
        },
        240);
    // Clicks the last place moved to, which is the one the view confirmed. If done became true
    // instead, the point may still be (-1, -1), and the test here keeps it from being clicked.
    reach.script.then([&d, at, button, done] {
        if (!done()) d.clickAt(*at, button);
    });
}

namespace {

/// What the slow clock added to the real tick count, and whether it runs on.
struct SlowClock {
    // While this is set, each reading of the tick count moves the clock on by a further 150 ms.
    bool running = false;
    // Kept when the clock stops running on, so that time never jumps back for the program.
    std::uint32_t added = 0;
};

// One clock for the whole process, shared by the tick source, which reads it, and by the watch,
// whose steps turn it on and off.
SlowClock& slowClock() {
    static SlowClock clock;
    return clock;
}

}  // namespace

// Replaces the program's tick source with one that follows real time and can be made to run ahead.
// Work that is over in a moment then seems long to the program, so a screen that depends on time
// passing gets its turn. The source is global, hence one watch at a time.
WorkScreenWatch::WorkScreenWatch(WWindowManager& windows, Findings& findings, Finder find)
    : windows_(windows), findings_(findings), find_(std::move(find)) {
    // What an earlier program's clock had added must not count for this one.
    slowClock() = SlowClock{};
    platform::setTickSource(nullptr);
    // Read after the source was set back, so the base is the real count and not the answer of an
    // earlier replaced clock.
    const std::uint32_t base = platform::tickCount();
    const auto start = std::chrono::steady_clock::now();
    platform::setTickSource([base, start] {
        SlowClock& clock = slowClock();
        // Three readings while it runs add 450 ms, however little real time lies between them.
        if (clock.running) clock.added += 150;
        const auto real =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // With a base of 1000, 20 ms of real time and 300 added, the program reads 1320. The sum
        // is unsigned and wraps at 32 bits, as a tick count does.
        return base + static_cast<std::uint32_t>(real) + clock.added;
    });
}

WorkScreenWatch::~WorkScreenWatch() {
    // The program is gone: its clock starts again from the real count.
    platform::setTickSource(nullptr);
    resetClockForTests();
}

// The way to make a watch: its steps call shared_from_this, which needs an object already held by
// a shared pointer. The frame callback keeps the watch alive, so it lasts until the window manager
// lets go of that callback and any steps holding it are gone.
std::shared_ptr<WorkScreenWatch> WorkScreenWatch::install(WWindowManager& windows, Findings& findings, Finder find) {
    // A fresh program: no wait screen has shown its work complete yet.
    WQELStatus::resetForTests();
    auto watch = std::make_shared<WorkScreenWatch>(windows, findings, std::move(find));
    windows.framePainted = [watch] { watch->painted(); };
    return watch;
}

// Runs after each painted frame, also those painted from inside a long call, when the script
// itself gets no turn. It checks the expected screen once, on the first frame where the finder
// sees it, and ignores the others.
void WorkScreenWatch::painted() {
    if (expected_.empty() || seen_) return;
    WWindow* shown = find_(windows_);
    if (shown == nullptr) return;
    // What the frame drew shows at the next loop's start; the work may end first.
    platform::gfx::presentScreenChanges();
    // The check happens here and not in a script step, because the screen may be gone before the
    // next step runs.
    findings_.check(expected_, windows_);
    // Set before the callback below, so frames painted from within that callback do not check the
    // screen again.
    seen_ = true;
    // With a callback the clock is left running, since the callback may still depend on time;
    // waitUntilGone stops it. Without one the screen has served its purpose, and the rest of the
    // work goes on in real time.
    if (whenPainted_)
        whenPainted_(*shown);
    else
        slowClock().running = false;
}

// The plain case: start the work, see its screen once and wait for it to go. Use start and
// waitUntilGone separately to act while the screen shows.
void WorkScreenWatch::seeDuring(guidrive::ScriptWindow& script, const std::string& screen,
                                std::function<void()> startWork, int frames) {
    start(script, screen, std::move(startWork));
    waitUntilGone(script, screen, frames);
}

void WorkScreenWatch::start(guidrive::ScriptWindow& script, const std::string& screen, std::function<void()> startWork,
                            std::function<void(WWindow& shown)> whenPainted) {
    // Each step holds the watch itself, so it stays alive as long as the script may still need it.
    std::shared_ptr<WorkScreenWatch> self = shared_from_this();
    // The expectation is set in a step and not right here, as several screens may be queued on one
    // script and each must be awaited in its turn.
    script.then([self, screen, whenPainted = std::move(whenPainted)] {
        self->expected_ = screen;
        self->whenPainted_ = whenPainted;
        self->seen_ = false;
        // Started before the frames below, so they count as more than their real time: one reading
        // per frame already makes 450 ms out of three.
        slowClock().running = true;
    });
    // A person takes longer than a few frames: what waits on the time after a
    // screen opens (a guard against a key held on) has let go.
    script.settle(3);
    // Comes last, because the work may run to its end inside this one call; by then the watch must
    // already know which screen to expect.
    script.then(std::move(startWork));
}

void WorkScreenWatch::waitUntilGone(guidrive::ScriptWindow& script, const std::string& screen, int frames) {
    std::shared_ptr<WorkScreenWatch> self = shared_from_this();
    // It has no control to leave it by: it goes when the work ends.
    script.waitFor(
        screen + " to be painted and to go when the work ends",
        [self] { return self->seen_ && self->find_(self->windows_) == nullptr; }, frames);
    // An empty name makes painted return at once, so later frames are left alone, and the clock
    // goes back to real speed.
    script.then([self] {
        self->expected_.clear();
        self->whenPainted_ = nullptr;
        slowClock().running = false;
    });
}

// The frames after the wait let the menu be drawn and take input before the first click.
void waitForTheTitleMenu(guidrive::ScriptWindow& script, WWindow& root) {
    script.waitFor("the title menu", [&root] { return guidrive::findWindow<WMainMenu>(root) != nullptr; });
    script.settle();
}

// Waits for the viewing player to have at least one squad member. The game view can exist before
// its world view, its player or the squad, so each is tested in turn.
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

// Saves a campaign with the party at the first core mission and two members, and returns false
// when the rules, a template or the save itself fails. It needs the program's data to be loaded,
// and the rules must hold at least one core mission, as the first is read without asking.
bool writeStarterCampaignSave(const String& path, const std::function<void(Campaign&)>& change) {
    Campaign campaign;
    if (!campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false)) return false;
    const CoreMission& outpost = campaign.coreMissions.front();
    campaign.partyX = static_cast<float>(outpost.locX);
    campaign.partyY = static_cast<float>(outpost.locY);
    // With no current mission the save opens on the world map.
    campaign.currentMissionFile = String();
    // The fullest mission lists: every place visited with its briefing read, the first done.
    for (const CoreMission& mission : campaign.coreMissions) {
        campaign.addVisitedMission(mission.name);
        campaign.collectBriefing(mission.name);
    }
    campaign.completedMissions.push_back(campaign.coreMissions.front().name);
    // Runs after the values above, so it can replace any of them, and before the members are made,
    // so it does not find them in the campaign yet.
    if (change) change(campaign);
    {
        // The members need a world to be made in. It lasts to the end of this block, so they are
        // stored in the campaign before it goes.
        const menutest::RunWorld making;
        for (const char* name : {"scout", "medic"}) {
            auto* member = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
            if (member == nullptr) return false;
            member->displayName = String(name);
            // The squad is found by player, so the members must belong to the squad's player to
            // count as the party.
            member->playerIndex = campaignmissiongen::kSquadPlayer;
            campaign.storeCarriedEntity(member->getHandle());
        }
    }
    SaveHeader header;
    header.campaignSave = 1;
    // The result is kept in a variable because the campaign is cleared before returning.
    const bool saved = campaign.saveGame(path, nullptr, header, nullptr, false);
    campaign.clear();
    return saved;
}

// Expects the load screen to be open with the wanted save as its choice. Loading builds the whole
// map, hence the longer limit of 1200 frames.
void loadTheCampaignSave(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                         WWindow& root) {
    script.then([&driver, &findings, &root] {
        auto* load = guidrive::findWindow<WSaveLoad>(root);
        if (load == nullptr || load->actionButton == nullptr || !driver.click(*load->actionButton))
            findings.missed("load screen", "its Load takes no click");
    });
    script.waitFor(
        "the world map", [&root] { return guidrive::findWindow<WCampaignWindow>(root) != nullptr; }, 1200);
}

// Clicks the party on the world map again and again until done says the goal is reached. Repeating
// also covers clicks the map ignores and goals that take a while to come about.
void clickThePartyUntil(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root,
                        const std::string& what, std::function<bool()> done) {
    // The pointer away from the screen's edges from the start, or the world map scrolls the party out of
    // sight.
    script.then([&driver] { driver.moveTo(Point(400, 300)); });
    // The window may exist before its map view does, and the steps below use the view without
    // asking again.
    script.waitFor(
        "the world map",
        [&root] {
            WCampaignWindow* map = guidrive::findWindow<WCampaignWindow>(root);
            return map != nullptr && map->worldView() != nullptr;
        },
        2000);
    // The world map takes no input for its first 100 ms: click the party until it is done.
    auto frames = std::make_shared<int>(0);
    // A click goes out on frames 20, 40, 60 and so on, so the 3000 frames allow about 150. done is
    // asked on each frame, so the wait ends as soon as it holds.
    script.waitFor(
        what,
        [&root, &driver, frames, done = std::move(done)] {
            if (done()) return true;
            WCampaignWindow* map = guidrive::findWindow<WCampaignWindow>(root);
            // The counter is tested last, so it stands still while there is no map or campaign and
            // the first click comes 20 frames after both are there.
            if (map == nullptr || theCampaign == nullptr || ++*frames % 20 != 0) return false;
            WWorldWindow& view = *map->worldView();
            // The party in sight first, as a player scrolls the map to it.
            view.setView(theCampaign->partyX - static_cast<float>(view.width() / 2),
                         theCampaign->partyY - static_cast<float>(view.height() / 2));
            const Point origin = view.screenOrigin();
            // The position is worked out from where the view actually stands and not from the
            // middle asked for. With the party at x 100 in a view 800 wide, the request is -300;
            // should the view stop at 0, the click still goes to 100.
            driver.clickAt(Point(origin.x + static_cast<int>(theCampaign->partyX - theCampaign->viewX),
                                 origin.y + static_cast<int>(theCampaign->partyY - theCampaign->viewY)));
            return false;
        },
        3000);
}

// Clicks the party until its mission has opened. arrived is asked after the world is known to
// exist, so it may use theWorld freely; the squad is required too, since the place can be loaded
// before the members are put in it.
void enterFromTheWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root,
                          const std::string& place, std::function<bool()> arrived) {
    clickThePartyUntil(script, driver, root, place + " with the squad in it", [arrived = std::move(arrived)] {
        return WGameMain::current() != nullptr && theWorld != nullptr && arrived() &&
               !theWorld->players[campaignmissiongen::kSquadPlayer].squad.empty();
    });
}

// Like onScreen, but measured from the render's own centre with no view origin added: a projected
// (-50, 20) about (400, 300) gives (350, 320). It needs a loaded world.
Point screenPointOf(const Vector3& at) {
    Render* render = theWorld->map.getRender();
    const Point centre = render != nullptr ? render->viewCentre() : Point();
    const Point p = theWorld->map.projection().worldToScreen(at);
    return Point(p.x + centre.x, p.y + centre.y);
}

void glideTo(guidrive::ScriptWindow& script, const Vector3& at) {
    glideOver(script, "the point", [at] { return std::optional<Vector3>(at); });
}

// The limits are separate because loading the mission takes far longer than placing the squad in
// it; the last frames let the view settle before the first click.
void waitForTheGameAndItsSquad(guidrive::ScriptWindow& script) {
    script.waitFor(
        "the game", [] { return WGameMain::current() != nullptr; }, 2000);
    waitForTheSquad(script, 600);
    script.settle(10);
}

// Sweeps the skirmish at one size: first the steps that need no selection, then those that need
// the squad selected. The first set may be empty; the second is called without a test and must be
// given.
void sweepTheSkirmish(const ScreenSize& size, const std::filesystem::path& folder, const SweepSteps& withTheSquad,
                      const SweepSteps& withTheSquadSelected) {
    Findings findings;
    const std::string failure = runOnTheSkirmish(
        size, folder, [&](guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindowManager& windows) {
            // This Reach is gone before the first step runs. The steps must therefore hold what it
            // refers to, never the Reach itself.
            Reach reach{script, driver, findings, windows, " at " + sizeName(size)};
            if (withTheSquad) withTheSquad(reach);
            selectByKey(script, driver, 'A');
            script.settle(5);
            withTheSquadSelected(reach);
        });
    // The findings are reported even when the script failed, so the screens checked up to then are
    // not lost.
    EXPECT_EQ(failure, "") << "the script waited in vain";
    report(findings);
}

// Presses a key that selects and waits for its effect: the steps that follow can rely on a
// selected unit, whichever one the key picked.
void selectByKey(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, std::uint8_t key) {
    script.then([&driver, key] { driver.pressKey(key); });
    script.waitFor("a selected member", [] {
        WGameMain* main = WGameMain::current();
        return main != nullptr && !main->worldView->firstSelectedUnit().isNull();
    });
}

// Types a name into the open file dialog and confirms it with Return. Nothing is typed unless the
// dialog has the input and its name box took the click, as the keys would otherwise go to some
// other window.
void typeIntoFileDialog(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                        WWindow& root, const std::string& screen, const std::string& name) {
    script.then([&driver, &findings, &root, screen, name] {
        auto* dialog = dynamic_cast<WFileDialog*>(&guicheck::inputScope(root));
        if (dialog == nullptr || !driver.click(*dialog->nameBox())) {
            findings.missed(screen, "its name box takes no click");
            return;
        }
        driver.type(name);
        driver.pressKey(platform::vk::kReturn);
    });
}

// Saves a campaign with the party at a named place and one member for each name given. Unlike
// writeStarterCampaignSave it marks no mission as visited or done. An unknown place or a missing
// template gives false, and no file is written.
bool writeCampaignSave(const char* path, const char* place, const std::vector<std::string>& names) {
    Campaign campaign;
    if (!campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false)) return false;
    const CoreMission* at = campaign.findCoreMission(String(place));
    if (at == nullptr) return false;
    campaign.partyX = static_cast<float>(at->locX);
    campaign.partyY = static_cast<float>(at->locY);
    campaign.currentMissionFile = String();
    {
        // A world of its own, made current for this block, so the members are not created in
        // whatever world the program has open.
        World world;
        const CurrentWorld current(&world);
        world.reset();
        for (const std::string& name : names) {
            auto* member = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
            if (member == nullptr) return false;
            member->displayName = name.c_str();
            member->setCustomName(String(name.c_str()));
            member->playerIndex = campaignmissiongen::kSquadPlayer;
            campaign.storeCarriedEntity(member->getHandle());
        }
        // The members are already stored in the campaign, so the world can be emptied before it is
        // destroyed at the end of the block.
        missiongen::removeAllEntities(world);
    }
    SaveHeader header;
    header.campaignSave = 1;
    return campaign.saveGame(String(path), nullptr, header, nullptr, false);
}

// The first entity with the tag, or null when there is none or it is no longer live. Ask again on
// each use and do not keep the pointer across frames.
Entity* tagged(const char* tag) {
    const EntityHandleList found = taggedEntities(String(tag));
    return found.empty() ? nullptr : liveEntity(found.front());
}

// Adds the drawing offset, so the point lies where the entity is drawn and not merely where it
// stands.
Point screenPointOf(Entity& entity) { return screenPointOf(entity.worldPosition() + entity.drawingOffset); }

// Makes a condition for waitFor that clicks the tagged entity once the view shows the pointer over
// it. The aim is looked up on each frame, so an entity on the move is followed. The tag is kept as
// a bare pointer, so its text must outlive the script, as a literal does. The eight offsets lie
// mostly above the point, over the body, and are tried in turn.
ClickWhenTaken clickOnEntity(guidrive::ScreenDriver& driver, const char* tag) {
    return ClickWhenTaken(
        driver,
        [tag](Point& aim) {
            Entity* target = tagged(tag);
            if (target != nullptr) aim = screenPointOf(*target);
            return target != nullptr;
        },
        [tag](WGameWorld& view) {
            Entity* target = tagged(tag);
            return target != nullptr && view.hoveredEntity == target->getHandle();
        },
        {{0, -2}, {0, -6}, {2, -4}, {-2, -4}, {0, -10}, {0, 0}, {4, -8}, {-4, -8}});
}

void glideOver(guidrive::ScriptWindow& script, const std::string& what, std::function<std::optional<Vector3>()> where) {
    script.then([where] {
        WGameMain* main = WGameMain::current();
        // The place is asked for when the step runs, not when it is queued. With no place to go
        // to, the view stays where it is and the wait below passes at once.
        if (const std::optional<Vector3> at = where(); main != nullptr && at) main->worldView->glideTo(*at);
    });
    script.waitFor("the view over " + what, [] { return !WGameMain::current()->worldView->isGliding(); });
}

// Brings the tagged entity into view and clicks it. At four frames a place, the 400 frames allow
// 100 places, or twelve full rounds of the eight offsets.
void sendTo(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, const char* tag, const std::string& what) {
    glideOver(script, "the " + what, [tag]() -> std::optional<Vector3> {
        Entity* target = tagged(tag);
        return target != nullptr ? std::optional<Vector3>(target->worldPosition()) : std::nullopt;
    });
    script.waitFor("a click on the " + what, clickOnEntity(driver, tag), 400);
}

// The tagged entity serves as the sign of the right mission: a world without that tag does not
// count as having arrived.
void enterFromTheWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root,
                          const char* tag, const char* place) {
    enterFromTheWorldMap(script, driver, root, std::string(place), [tag] { return tagged(tag) != nullptr; });
}

void leaveTheBriefing(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root) {
    // These frames give a briefing time to open. Without them the wait below could pass before it
    // had appeared.
    script.settle(10);
    script.then([&root, &driver] {
        // Not each mission shows a briefing; with none open nothing is clicked, and the wait below
        // holds at once.
        if (guidrive::findWindow<WKavdexScreen>(root) != nullptr) driver.click("Start Mission");
    });
    script.waitFor(
        "the game view", [&root] { return guidrive::findWindow<WKavdexScreen>(root) == nullptr; }, 300);
    script.settle(10);
}

// One try per frame, true once the click has been made. It works in rounds of four frames: move on
// phase 0, rest on 1 and 2, ask on 3. Without a game view or an aim the frame is not counted, so a
// round goes on where it stopped.
bool ClickWhenTaken::operator()() {
    WGameMain* main = WGameMain::current();
    Point aim;
    if (main == nullptr || !aim_(aim)) return false;
    State& state = *state_;
    const int phase = state.frame++ % 4;
    if (phase == 3 && taken_(*main->worldView)) {
        // Clicks the place the pointer has rested on and not the fresh aim, because the view's
        // answer belongs to that place.
        driver_.clickAt(state.at);
        return true;
    }
    if (phase != 0) return false;
    // The offsets start over after the last: with eight of them, the ninth move uses the first
    // again, about the entity's newest position.
    const Point& offset = offsets_[state.next++ % offsets_.size()];
    state.at = Point(aim.x + offset.x, aim.y + offset.y);
    driver_.moveTo(state.at);
    return false;
}

// ---- Network games -------------------------------------------------------------------

NetPeers::NetPeers(std::filesystem::path folder) : folder_(std::move(folder)) {
    // Makes missing parent folders too and accepts a folder that is already there; the peers'
    // output files go into it.
    std::filesystem::create_directories(folder_);
}

// Leaves no peer running and none unreaped when the test ends.
NetPeers::~NetPeers() {
    for (const pid_t pid : pids_) {
        int status = 0;
        // With WNOHANG, zero means the peer is still running: it is asked to end and then waited
        // for. A peer that had already ended is collected by this very call.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
        }
    }
}

// Starts one peer with its output going to a file of its own, and returns false if it could not be
// spawned. The environment holds assignments such as NAME=value.
bool NetPeers::start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    // The number of peers so far is the new one's index. After a failed start it does not grow, so
    // the next try writes to the same file.
    const std::string out = outputPath(pids_.size()).string();
    std::vector<std::string> line{QEL_NETPEER};
    line.insert(line.end(), arguments.begin(), arguments.end());
    // The pointers reach into the strings of line, so line must not change from here until the
    // spawn. A null pointer ends the list, as the call requires.
    std::vector<char*> argv;
    for (std::string& argument : line) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The test's environment, each assignment given replacing its variable.
    std::vector<std::string> assignments(environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::size_t nameLength = equals != nullptr ? static_cast<std::size_t>(equals - *entry) : 0;
        bool replaced = false;
        // The name is compared together with its "=": for HOME=/root the first five characters
        // count, so a given HOME=/tmp replaces it while HOMEDIR=/x does not.
        for (const std::string& given : environment)
            if (given.compare(0, nameLength + 1, *entry, nameLength + 1) == 0) replaced = true;
        if (!replaced) assignments.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& assignment : assignments) envp.push_back(assignment.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened as standard output, emptied if it exists, and standard error is then
    // joined to it. The order matters: the copy has to be made from the file and not from the
    // test's own output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // The call returns an error number instead of setting errno, and it does not search PATH, so
    // the first argument has to be a path to the program.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    // Recorded on success alone, so a peer's place in this list, its output file and the number
    // given to heard agree.
    pids_.push_back(pid);
    return true;
}

bool NetPeers::startGuest(const std::string& address, const std::string& name, const std::string& goFile,
                          const char* character, int team) {
    // Seconds a guest stays at most: the run is over long before.
    std::vector<std::string> arguments{"--guest", address, "120", name, character};
    // The optional parts come last: an empty file name and a team of 0 are left out. With both
    // given, the line ends in the file's name and then --team 2, for example.
    if (!goFile.empty()) arguments.push_back(goFile);
    if (team != 0) arguments.insert(arguments.end(), {"--team", std::to_string(team)});
    return start(arguments);
}

// What the peer has written so far; it may still be running, so ask again to see more. A file that
// cannot be opened gives an empty text.
std::string NetPeers::heard(std::size_t peer) const {
    std::ifstream in(outputPath(peer));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path NetPeers::outputPath(std::size_t peer) const {
    return folder_ / ("peer" + std::to_string(peer) + ".out");
}

// An empty text when the client hosts nothing, or hosts over a transport other than DPNetwork;
// startWithGuests takes that as a failure.
std::string hostedAddress(Client& client) {
    const auto* transport = dynamic_cast<const DPNetwork*>(client.hostedTransport());
    return transport != nullptr ? platform::net::formatAddress(transport->hostAddress()) : std::string();
}

// Null unless the list both exists and is visible, so a wait can use it directly as its condition.
WPlayerList* shownPlayerList() {
    WGameMain* main = WGameMain::current();
    return main != nullptr && main->playerList != nullptr && main->playerList->isVisible() ? main->playerList : nullptr;
}

// Reports a text that would be cut off. It has to fit the box in width and the row in height, and
// the box must end inside the row: a text 90 wide in a box of 80 is a fault, and so is a box
// ending at 210 in a row 200 wide. An empty text passes. Faults go straight to the new ones,
// without the known list.
void checkRowText(const std::string& screen, const WWindow& row, Font& font, const String& text, const Rect& box,
                  const char* what, Findings& findings) {
    const Point size = font.textSize(text);
    if (text.empty() || (size.x <= box.width() && size.y <= row.height() && box.right <= row.width())) return;
    findings.newFaults += screen + ": " + guicheck::windowPath(row) + ": " + what + " \"" + text.c_str() + "\" is " +
                          std::to_string(size.x) + " wide in a box of " + std::to_string(box.width()) + " ending at " +
                          std::to_string(box.right) + " in a row " + std::to_string(row.width()) + " wide\n";
}

// Measures the texts that rows draw by themselves. Rows of other kinds than the three below are
// passed over. A list without a font cannot be measured and is noted as missed.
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
            // Not each waiting row has a kick button; its label is measured against the button's
            // full area.
            if (WKickButton* kick = wait->kickButton())
                fits(*kick, kick->label, Rect(0, 0, kick->width(), kick->height()), "the label");
        } else if (auto* score = dynamic_cast<WPlayerItem*>(item)) {
            fits(*score, score->playerName, score->nameBox(), "the name");
            fits(*score, score->aliveText, score->aliveBox(), "the alive count");
        } else if (auto* team = dynamic_cast<WTeamItem*>(item)) {
            // The text starts 7 pixels in and leaves 32 free at the right: a row 200 wide gives it
            // the span from 7 to 168.
            fits(*team, team->teamName, Rect(7, 2, team->width() - 32, team->height() - 2), "the team name");
        }
    }
}

// Adds the steps from the title menu to an open lobby. session is filled by the last of them, so
// it has to outlive the script and can be used by steps queued after this call, not by the caller
// straight away.
void hostAGame(Reach& reach, const std::string& playerName, Client*& session, bool checkTheHostsBox) {
    using guidrive::findWindow;
    guidrive::ScriptWindow& script = reach.script;
    guidrive::ScreenDriver& driver = reach.driver;
    WWindow& root = reach.root;
    waitForTheTitleMenu(script, root);
    reach.click("title menu", "Multiplayer");
    script.waitFor("the multiplayer screen", [&root] { return findWindow<WMultiSetup>(root) != nullptr; });
    script.settle(5);
    // With an empty name the one already in the box is kept.
    if (!playerName.empty()) {
        reach.clickFound("multiplayer screen", "the name box", [&root]() -> WWindow* {
            auto* setup = findWindow<WMultiSetup>(root);
            return setup != nullptr ? setup->nameBox : nullptr;
        });
        script.then([&driver, playerName] {
            driver.pressKey(platform::vk::kEnd);
            // The box may hold an earlier name. From its end, 40 presses of Backspace clear a name
            // of up to 40 characters; presses beyond the start find nothing to delete.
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
            // Set anew on each try, so it is null while there is no lobby. The wait goes on until
            // the client has a transport, as the address for the guests comes from there.
            session = lobby != nullptr ? lobby->sessionClient() : nullptr;
            return session != nullptr && session->hostedTransport() != nullptr;
        },
        kNetworkWait);
}

// Starts the guests, waits until they are ready and clicks Start. Queue it after hostAGame on the
// same script, because its first step uses the session that one fills.
void startWithGuests(Reach& reach, Client*& session, std::size_t guests,
                     std::function<bool(const std::string& address)> startGuests) {
    WWindow& root = reach.root;
    // The script's steps outlive the reach: they hold what it refers to.
    reach.script.then([&findings = reach.findings, &session, startGuests = std::move(startGuests)] {
        // Asked inside the step, since the address does not exist until the game is hosted. It is
        // passed on to the caller's function, which starts the guests.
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
            // The host counts as one of the ready players: two guests make three. The number must
            // match exactly, so an extra player would hold up the start.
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
    // Goes by the order of the list and returns the row, not the character, because the row is
    // what gets clicked. Null when no character can be paid for.
    for (WListItem* row : recruit.list->items()) {
        auto* candidate = dynamic_cast<WRecruitItem*>(row);
        if (candidate != nullptr && recruit.affordable(candidate->portrait->getEntity())) return row;
    }
    return nullptr;
}

}  // namespace

// Takes a player through the squad selection: find a character the points allow, select it, hire
// it and press Done. With checkScreens the layout is judged before and after the hire.
void hireTheFirstAffordable(Reach& reach, bool checkScreens) {
    using guidrive::findWindow;
    guidrive::ScriptWindow& script = reach.script;
    guidrive::ScreenDriver& driver = reach.driver;
    WWindow& root = reach.root;
    const auto check = [&reach, checkScreens](const std::string& screen) {
        if (!checkScreens) return;
        // The step holds the findings and the root, not the Reach, which may be gone by the time
        // it runs. The lambda around it is called while the steps are being queued, so it can use
        // the Reach itself.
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
        // The row may be scrolled out of the list or covered, so this asks which window would take
        // a click at its centre. The row itself or something inside it will do.
        WWindow* hit = guicheck::windowTakingClickAt(root, guidrive::centreOnScreen(*row));
        if (hit != nullptr && (hit == row || hit->isDescendantOf(row))) return true;
        // One notch of the wheel per try; the row's place is then worked out again on the next
        // one, after the list has moved.
        driver.turnWheel(guidrive::centreOnScreen(*recruit->list), -1);
        return false;
    });
    // The row is looked up again here; as nothing has been hired since the wait, it is the one
    // just scrolled into view.
    reach.clickFound("squad selection", "the first affordable character", [&root]() -> WWindow* {
        auto* recruit = findWindow<WMultiRecruit>(root);
        return recruit != nullptr ? firstAffordable(*recruit) : nullptr;
    });
    script.settle(2);
    reach.clickFound("squad selection", "the hire arrow", [&root]() -> WWindow* {
        auto* recruit = findWindow<WMultiRecruit>(root);
        return recruit != nullptr ? recruit->hireButton : nullptr;
    });
    // Lets the hire show in the lists and the points before the screen is judged a second time.
    script.settle(2);
    check("squad selection, a character hired" + reach.at);
    reach.clickFound("squad selection", "Done", [&root]() -> WWindow* {
        auto* recruit = findWindow<WMultiRecruit>(root);
        return recruit != nullptr ? recruit->doneButton : nullptr;
    });
}

}  // namespace sweep
