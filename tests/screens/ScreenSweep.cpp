#include "tests/screens/ScreenSweep.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/OptionsServices.h"
#include "common/WPopupHelp.h"
#include "engine/gui/WDialog.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapProjection.h"
#include "engine/render/Render.h"
#include "game/entity/Entity.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/widgets/WToolScroll.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/SkirmishFolder.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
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

std::string runOnTheSkirmish(const ScreenSize& size, const std::filesystem::path& folder, const Script& script,
                             const std::vector<const char*>& arguments) {
    if (!smokemission::writeSkirmish(folder)) return "the skirmish was not written";
    std::vector<const char*> line{"-mission", "missions/skirmish.mis"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return runProgram(
        size,
        [&script](guidrive::ScriptWindow& steps, guidrive::ScreenDriver& driver, WWindowManager& windows) {
            steps.waitFor(
                "the game", [] { return WGameMain::current() != nullptr; }, 2000);
            waitForTheSquad(steps, 600);
            steps.settle(10);
            script(steps, driver, windows);
        },
        line, (folder / "").string() + ";" + QEL_STARTER_DATA);
}

void report(const Findings& findings) {
    std::string checked;
    for (const std::string& screen : findings.checked) checked += "  " + screen + "\n";
    std::printf("Screens checked:\n%s", checked.c_str());
    if (!findings.knownFound.empty()) std::printf("Known faults, mended elsewhere:\n%s", findings.knownFound.c_str());
    if (!findings.newFaults.empty()) ADD_FAILURE() << "Layout faults:\n" << findings.newFaults;
    if (!findings.misses.empty()) ADD_FAILURE() << "Screens the sweep could not open:\n" << findings.misses;
}

Point onScreen(WGameWorld& view, const Vector3& point) {
    // The map's projection about the view's centre.
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    const Point projected = theWorld->map.projection().worldToScreen(point);
    const Point origin = view.screenOrigin();
    return Point(origin.x + projected.x + half.x, origin.y + projected.y + half.y);
}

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
        return done() || (main != nullptr && !main->worldView->isGliding());
    });
    reach.script.settle(5);
    // The pointer moved over the body, a little higher each time, until the
    // view shows it over the entity (as the cursor tells a person). The view
    // picks what lies under the pointer as it draws, a frame or two after a
    // move: each place is rested on three frames before the view is asked,
    // or its answer belongs to the place before.
    auto tries = std::make_shared<int>(0);
    auto frame = std::make_shared<int>(0);
    auto at = std::make_shared<Point>(-1, -1);
    reach.script.waitFor(
        "the pointer over the " + name,
        [&d, find, tries, frame, at, done] {
            if (done()) return true;
            WGameMain* main = WGameMain::current();
            Entity* entity = find();
            if (main == nullptr || entity == nullptr) return false;
            const int phase = (*frame)++ % 4;
            if (phase == 3 && main->worldView->hoveredEntity == entity->getHandle()) return true;
            if (phase != 0) return false;
            const int step = (*tries)++ % 20;
            Vector3 body = entity->worldPosition();
            body.y +=
                static_cast<float>(entity->farCorner.y - entity->position.y) * 0.25f * (0.05f + 0.1f * (step / 2));
            const Point drawn = onScreen(*main->worldView, body);
            *at = Point(drawn.x + (step % 2 == 0 ? 0 : 3), drawn.y);
            d.moveTo(*at);
            return false;
        },
        240);
    reach.script.then([&d, at, button, done] {
        if (!done()) d.clickAt(*at, button);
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
