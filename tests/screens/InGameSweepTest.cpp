// The in-game windows at each screen size over the starter skirmish: the game
// view with its bar, then each window its key opens (as the starter key
// bindings name them), each closed again before the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using platform::vk::kControl;
using sweep::Findings;
using sweep::ScreenSize;

/// A window of the game and the key that opens it.
struct KeyedWindow {
    const char* screen;
    std::uint8_t modifier;  ///< 0, or the key held with it
    std::uint8_t key;
    std::int32_t id;  ///< the in-game window it opens; kModal for a window run modally over the game
};

constexpr std::int32_t kModal = -1;

const KeyedWindow kKeyedWindows[] = {
    {"game menu", 0, platform::vk::kF1 + 9, InGameWindow::kGameMenu},
    {"options", kControl, 'O', InGameWindow::kOptions},
    {"inventory", 0, 'I', InGameWindow::kSquadEquip},
    {"character", 0, 'Z', InGameWindow::kCharacter},
    {"skill chooser", 0, 'K', InGameWindow::kSkillChooser},
    {"wrist computer", 0, 'D', InGameWindow::kWristComputer},
    {"wrist computer map", 0, 'G', InGameWindow::kWristComputer},
    {"pause", 0, platform::vk::kF1 + 8, InGameWindow::kPause},
    {"save screen", kControl, 'S', kModal},
    {"load screen", kControl, 'L', kModal},
    {"help", 0, platform::vk::kF12, kModal},
    {"quit question", 0, platform::vk::kEscape, InGameWindow::kQuitConfirm},
};

class InGameSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(InGameSweep, everyKeyedWindowPassesTheLayoutCheck) {
    // The generated skirmish: a human squad for the viewer, with the starter data's sprites.
    sweep::sweepTheSkirmish(
        GetParam(), drive.path() / "skirmish",
        [](sweep::Reach& reach) {
            Findings& findings = reach.findings;
            WWindow& root = reach.root;
            const std::string screen = "game view" + reach.at;
            reach.script.then([&findings, &root, screen] { findings.check(screen, root); });
        },
        // The squad selected, as the windows of a character need.
        [](sweep::Reach& reach) {
            ScriptWindow& script = reach.script;
            ScreenDriver& driver = reach.driver;
            Findings& findings = reach.findings;
            WWindow& root = reach.root;
            const std::string at = reach.at;
            for (const KeyedWindow& keyed : kKeyedWindows) {
                script.then([&driver, keyed] {
                    if (keyed.modifier != 0)
                        driver.pressChord(keyed.modifier, keyed.key);
                    else
                        driver.pressKey(keyed.key);
                });
                script.settle(10);
                script.then([&findings, &root, at, keyed] {
                    WGameMain* main = WGameMain::current();
                    if (keyed.id == kModal) {
                        if (&guicheck::inputScope(root) == static_cast<WWindow*>(main))
                            findings.missed(keyed.screen, "its key opened nothing over the game");
                    } else if (main == nullptr || main->currentWindowId() != keyed.id)
                        findings.missed(keyed.screen,
                                        "its key opened window id " +
                                            std::to_string(main == nullptr ? -1 : main->currentWindowId()));
                    findings.check(keyed.screen + at, root);
                });
                // Back to the game view as a player goes: Escape, which each of
                // these windows takes to close itself.
                if (keyed.id == kModal) {
                    guidrive::leaveScreenByKey(script, driver, root, keyed.screen + at, platform::vk::kEscape);
                } else {
                    guidrive::leaveScreen(
                        script, keyed.screen + at,
                        [&driver] {
                            driver.pressKey(platform::vk::kEscape);
                            return true;
                        },
                        [] {
                            WGameMain* main = WGameMain::current();
                            return main != nullptr && main->currentWindowId() == InGameWindow::kGameView;
                        });
                }
                script.settle(5);
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Sizes, InGameSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
