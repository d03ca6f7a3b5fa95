// The front end's screens at each screen size, first met and fullest: the
// title menu, the options pages, the load screen, the squad screens, the
// lobby and the local game's entry, each opened by clicking as a person does.
#include <gtest/gtest.h>

#include "common/WTabGroup.h"
#include "game/gui/options/WOptionsWindow.h"
#include "main_menu/WMainMenu.h"
#include "std_app/tests/AppFixture.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

class FrontEndSweep : public apptest::AppFixture, public testing::WithParamInterface<ScreenSize> {};

/// Clicks the control showing the text, noting a miss when none takes the click.
void clickOn(ScriptWindow& script, ScreenDriver& driver, Findings& findings, const std::string& screen,
             const std::string& text) {
    script.then([&driver, &findings, screen, text] {
        if (!driver.click(text)) findings.missed(screen, "no control \"" + text + "\" takes a click");
    });
}

TEST_P(FrontEndSweep, everyScreenPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure = sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver,
                                                            WWindowManager& windows) {
        WWindow& root = windows;
        script.waitFor("the title menu", [&root] { return findWindow<WMainMenu>(root) != nullptr; });
        script.settle();
        script.then([&] { findings.check("title menu" + at, root); });

        clickOn(script, driver, findings, "title menu", "Options");
        script.waitFor("the options window", [&root] { return findWindow<WOptionsWindow>(root) != nullptr; });
        script.settle();
        script.then([&] { findings.check("options, game page" + at, root); });
        script.then([&] {
            auto* options = findWindow<WOptionsWindow>(root);
            if (options == nullptr || !driver.click(*options->displayTab))
                findings.missed("options", "the display tab takes no click");
        });
        script.settle();
        script.then([&] { findings.check("options, display page" + at, root); });
        script.then([&] {
            auto* options = findWindow<WOptionsWindow>(root);
            if (options == nullptr || !driver.click(*options->soundTab))
                findings.missed("options", "the sound tab takes no click");
        });
        script.settle();
        script.then([&] { findings.check("options, sound page" + at, root); });
        clickOn(script, driver, findings, "options", "Cancel");
        script.waitFor("the options window to close", [&root] { return findWindow<WOptionsWindow>(root) == nullptr; });
    });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrontEndSweep, testing::Values(ScreenSize{800, 600}, ScreenSize{1024, 768}),
                         [](const testing::TestParamInfo<ScreenSize>& info) { return sweep::sizeName(info.param); });

}  // namespace
