// The in-game windows that open beside the game rather than over it, at each
// screen size over the starter skirmish with its squad selected: the actor
// profile, the live trigger and variable views, the entity list and the
// profiler (the developer's keys), a control's help box (the pointer rested
// on it), the sentry accuracy picker (a right click on a sentry box) and the
// turn panel (the turn-based key). Each is left by its own button or key, the
// help box by the pointer moving on, the turn panel not at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/WPopupHelp.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WProfile.h"
#include "game/gui/map/WEntityList.h"
#include "game/gui/screens/WAccuracy.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WEndCombat.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "platform/window/Window.h"
#include "script/WLiveTriggerMenu.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// A window beside the game: how a person opens it, how it shows and how it is left.
struct ToolWindow {
    const char* screen;
    std::function<void(ScreenDriver&, WGameMain&)> open;
    std::function<bool(WWindow& root)> shown;
    /// Leaves it as a person does; false when its control takes no click. Null
    /// for a panel that stays with the game.
    std::function<bool(ScreenDriver&, WWindow& root)> leave;
};

template <class T>
bool isShown(WWindow& root) {
    return findWindow<T>(root) != nullptr;
}

/// Clicks the control of the text inside the open window of the type.
template <class T>
bool clickIn(ScreenDriver& driver, WWindow& root, const std::string& text) {
    T* window = findWindow<T>(root);
    WWindow* control = window != nullptr ? guidrive::findControl(*window, text) : nullptr;
    return control != nullptr && driver.click(*control);
}

const ToolWindow kToolWindows[] = {
    {"actor profile", [](ScreenDriver& d, WGameMain&) { d.pressChord(platform::vk::kMenu, 'A'); },
     isShown<WActorProfile>, [](ScreenDriver& d, WWindow& root) { return clickIn<WActorProfile>(d, root, "Close"); }},
    {"live trigger view",
     [](ScreenDriver& d, WGameMain&) { d.pressChord(platform::vk::kControl, platform::vk::kF1 + 1); },
     isShown<WLiveTriggerMenu>,
     [](ScreenDriver& d, WWindow& root) { return clickIn<WLiveTriggerMenu>(d, root, "Ok"); }},
    {"live variable view",
     [](ScreenDriver& d, WGameMain&) { d.pressChord(platform::vk::kControl, platform::vk::kF1 + 2); },
     isShown<WLiveVarMenu>, [](ScreenDriver& d, WWindow& root) { return clickIn<WLiveVarMenu>(d, root, "Ok"); }},
    {"entity list with rows",
     [](ScreenDriver& d, WGameMain&) { d.pressChord(platform::vk::kControl, platform::vk::kF1 + 3); },
     [](WWindow& root) {
         auto* list = findWindow<WEntityList>(root);
         return list != nullptr && findWindow<WEntityItem>(*list) != nullptr;
     },
     [](ScreenDriver& d, WWindow&) {
         d.pressKey(platform::vk::kEscape);
         return true;
     }},
    {"profiler",
     [](ScreenDriver& d, WGameMain&) {
         d.keyDown(platform::vk::kControl);
         d.keyDown(platform::vk::kMenu);
         d.pressKey('P');
         d.keyUp(platform::vk::kMenu);
         d.keyUp(platform::vk::kControl);
     },
     isShown<WProfile>, [](ScreenDriver& d, WWindow& root) { return clickIn<WProfile>(d, root, "Close"); }},
    // The help box a control shows while the pointer rests on it, gone when the pointer moves on.
    {"help box by the pointer",
     [](ScreenDriver& d, WGameMain& main) {
         if (main.gameBar != nullptr && main.gameBar->sentryBoxes[1] != nullptr)
             d.moveTo(guidrive::centreOnScreen(*main.gameBar->sentryBoxes[1]));
     },
     isShown<WPopupHelp>,
     [](ScreenDriver& d, WWindow&) {
         WGameMain* main = WGameMain::current();
         if (main == nullptr) return false;
         d.moveTo(guidrive::centreOnScreen(*main->worldView));
         return true;
     }},
    {"sentry accuracy picker",
     [](ScreenDriver& d, WGameMain& main) {
         if (main.gameBar != nullptr && main.gameBar->sentryBoxes[0] != nullptr)
             d.clickAt(guidrive::centreOnScreen(*main.gameBar->sentryBoxes[0]), 2);
     },
     isShown<WAccuracy>, [](ScreenDriver& d, WWindow& root) { return clickIn<WAccuracy>(d, root, "66%"); }},
    // Checked once the squad's turn comes, as its buttons act only then. It
    // is a panel of the game view, not a screen: it stays while the fight
    // lasts (End Combat is refused with enemies about), so it comes last.
    {"turn panel", [](ScreenDriver& d, WGameMain&) { d.pressKey(platform::vk::kReturn); },
     [](WWindow& root) {
         auto* panel = findWindow<WEndCombat>(root);
         return panel != nullptr && panel->isOwnTurn;
     },
     nullptr},
};

class InGameToolsSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(InGameToolsSweep, theWindowsBesideTheGamePassTheLayoutCheck) {
    sweep::sweepTheSkirmish(GetParam(), drive.path() / "skirmish", nullptr, [](sweep::Reach& reach) {
        ScriptWindow& script = reach.script;
        ScreenDriver& driver = reach.driver;
        Findings& findings = reach.findings;
        WWindow& root = reach.root;
        for (const ToolWindow& tool : kToolWindows) {
            const std::string screen = std::string(tool.screen) + reach.at;
            script.then([&driver, &tool] {
                if (WGameMain* main = WGameMain::current()) tool.open(driver, *main);
            });
            script.waitFor(screen + " to open", [&root, &tool] { return tool.shown(root); });
            script.settle(10);
            script.then([&findings, &root, screen] { findings.check(screen, root); });
            if (!tool.leave) continue;
            guidrive::leaveScreen(
                script, screen, [&driver, &root, &tool] { return tool.leave(driver, root); },
                [&root, &tool] { return !tool.shown(root); });
            script.settle(5);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, InGameToolsSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
