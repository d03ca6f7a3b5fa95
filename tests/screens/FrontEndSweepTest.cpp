// The front end's screens at each screen size, each reached from the title
// menu by clicking and typing as a person does, in a run of its own: the
// title menu, the options pages, the credits, the load screen, the single
// player menus, character selection and creation, the multiplayer and local
// game entries with the host's server options, the message log and the
// editors the title menu opens; each screen left by its own control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/WGrapher.h"
#include "common/WImagePullDown.h"
#include "common/WLog.h"
#include "common/WTabGroup.h"
#include "engine/gui/WButton.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/saveload/WLoadMissionScreen.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/screens/WMovieWindow.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "game/gui/setup/WGameSetup.h"
#include "main_menu/WCreditsRoller.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// What an entry's script reaches its screens through.
struct Reach : sweep::Reach {
    // Queues the press as a step of the script. The step captures the driver through a local
    // reference and not this: the Reach is a local of the lambda that builds the script, so a step
    // holding a pointer to it would read a dead object once that lambda has returned.
    void key(std::uint8_t virtualKey) {
        ScreenDriver& d = driver;
        script.then([&d, virtualKey] { d.pressKey(virtualKey); });
    }
    /// Waits for the title menu to go (its screen replaced) and the next to settle.
    void waitForTitleMenuToGo(const std::string& screen) {
        // The wait proves that the menu is gone but says nothing of what took its place, so the
        // settling gives the next screen time to come up before an entry checks or clicks it.
        WWindow& r = root;
        script.waitFor(screen + " in place of the title menu", [&r] { return findWindow<WMainMenu>(r) == nullptr; });
        script.settle(10);
    }
    /// Waits for a window running modally over the screen and lets it settle.
    void waitForModal(const std::string& screen) {
        // While something modal holds the input, inputScope gives a window other than the root, so
        // this wait needs no window type. It cannot tell one modal window from another: the name
        // in the message is the caller's word for it.
        WWindow& r = root;
        script.waitFor(screen + " to open", [&r] { return &guicheck::inputScope(r) != &r; });
        script.settle(5);
    }
    // Waits by window type, which also suits a screen that opens while the title menu stays, where
    // waitForTitleMenuToGo would wait in vain. The caller has to name T, since no argument carries
    // it.
    template <class T>
    void waitFor(const std::string& screen) {
        WWindow& r = root;
        script.waitFor(screen + " to open", [&r] { return findWindow<T>(r) != nullptr; });
        script.settle(5);
    }
    /// Leaves the screen on top by its own control, as a person does.
    void leaveBy(const std::string& screen, const std::string& control) {
        guidrive::leaveScreenByClick(script, driver, root, screen + at, control);
    }
    void leaveByKey(const std::string& screen, std::uint8_t virtualKey) {
        guidrive::leaveScreenByKey(script, driver, root, screen + at, virtualKey);
    }
    void check(const std::string& screen) {
        Findings& f = findings;
        WWindow& r = root;
        // The name is put together now and copied into the step, because at belongs to the Reach.
        // The check itself runs when the step's turn comes, on whatever the root shows by then.
        const std::string name = screen + at;
        script.then([&f, &r, name] { f.check(name, r); });
    }
};

// One case of the sweep. The reach function runs once, while the script is being built and before
// its screens exist, so it may only queue steps; a window has to be looked up inside a step, when
// that step runs.
struct Entry {
    const char* name;
    std::function<void(Reach&)> reach;
};

// The test picks a row by its index and gives it a program of its own, starting on the title menu.
// A row therefore cannot build on what another one opened or saved, and has to click its whole way
// in.
const Entry kEntries[] = {
    {"titleMenu", [](Reach& r) { r.check("title menu"); }},
    {"options",
     [](Reach& r) {
         r.click("title menu", "Options");
         r.waitFor<WOptionsWindow>("the options window");
         r.check("options, game page");
         for (const char* page : {"display", "sound"}) {
             ScreenDriver& driver = r.driver;
             Findings& findings = r.findings;
             WWindow& root = r.root;
             const std::string tab = page;
             // The window is looked up when the step runs, and tab is a copy, since the loop has
             // moved on by then. A missing window gives a null tab; \"display\" picks displayTab
             // and the other name, \"sound\", falls to soundTab.
             r.script.then([&driver, &findings, &root, tab] {
                 auto* options = findWindow<WOptionsWindow>(root);
                 WTab* wanted = options == nullptr ? nullptr
                                : tab == "display" ? options->displayTab
                                                   : options->soundTab;
                 // The null test comes first, so the click is not tried on a missing tab. One
                 // finding covers a missing window, a missing tab and a refused click, and the
                 // script goes on to the next step.
                 if (wanted == nullptr || !driver.click(*wanted))
                     findings.missed("options", "the " + tab + " tab takes no click");
             });
             r.script.settle(3);
             r.check(std::string("options, ") + page + " page");
         }
         r.leaveBy("options", "Done");
     }},
    {"credits",
     [](Reach& r) {
         r.click("title menu", "Credits");
         // No window type is waited for here, so the settling alone gives the credits time to
         // appear before the check.
         r.script.settle(10);
         r.check("credits");
         r.leaveByKey("credits", platform::vk::kEscape);
     }},
    {"loadGame",
     [](Reach& r) {
         r.click("title menu", "Load Game");
         r.waitForModal("the load screen");
         r.check("load screen, no saves");
         r.leaveBy("load screen", "Cancel");
     }},
    {"quotes",
     [](Reach& r) {
         // Credits with Shift held roll the quotes instead.
         ScreenDriver& driver = r.driver;
         r.script.then([&driver] { driver.keyDown(platform::vk::kShift); });
         r.click("title menu", "Credits");
         // The release is a step of its own behind the click: Shift must still be down when the
         // click lands, and left down it would also be held during the Escape that leaves the
         // screen.
         r.script.then([&driver] { driver.keyUp(platform::vk::kShift); });
         r.waitFor<WQuotesRoller>("the quotes");
         r.script.settle(10);
         r.check("quotes");
         r.leaveByKey("quotes", platform::vk::kEscape);
     }},
    {"introMovies",
     [](Reach& r) {
         // The function keys' codes follow one another, so kF1 + 8 is F9. In the same way the rows
         // below get F10 from kF1 + 9 and F8 from kF1 + 7.
         r.key(platform::vk::kF1 + 8);
         r.waitFor<WMovieWindow>("the intro movies");
         r.check("intro movies");
         r.leaveByKey("intro movies", platform::vk::kEscape);
     }},
    {"generatorTest",
     [](Reach& r) {
         ScreenDriver& driver = r.driver;
         r.script.then([&driver] { driver.pressChord(platform::vk::kControl, 'G'); });
         r.waitFor<WGrapher>("the generator test window");
         r.check("generator test window");
         r.leaveByKey("generator test window", platform::vk::kEscape);
     }},
    {"singlePlayer",
     [](Reach& r) {
         r.click("title menu", "Single Player");
         r.waitForTitleMenuToGo("the single player menu");
         r.check("single player menu");
         r.click("single player menu", "Tutorials");
         r.script.settle(10);
         r.check("tutorials menu");
         r.leaveBy("tutorials menu", "Back");
     }},
    {"characterSelection",
     [](Reach& r) {
         r.click("title menu", "Single Player");
         r.waitForTitleMenuToGo("the single player menu");
         r.click("single player menu", "New Campaign");
         r.script.settle(20);
         r.check("character selection");
         r.click("character selection", "New Character");
         r.script.settle(10);
         r.check("character creation");
         // The fullest state: the longest name the name box takes, in its widest letters.
         ScreenDriver& driver = r.driver;
         Findings& findings = r.findings;
         WWindow& root = r.root;
         // The button is reached through the sheet's own members and not by its text, as the name
         // it shows is what this entry changes. A null from the lambda stands for a button that is
         // not there yet.
         r.clickFound("character creation", "the name", [&root]() -> WWindow* {
             auto* sheet = findWindow<WCharacter>(root);
             return sheet != nullptr && sheet->identity != nullptr ? sheet->identity->nameButton : nullptr;
         });
         r.waitForModal("the name box");
         r.check("character name box");
         r.script.then([&driver] {
             driver.type("WMWMWMWMWMW");
             driver.pressKey(platform::vk::kReturn);
         });
         r.script.settle(10);
         r.script.then([&findings, &root] {
             auto* sheet = findWindow<WCharacter>(root);
             const std::string shown =
                 sheet == nullptr ? std::string() : guicheck::shownText(*sheet->identity->nameButton);
             // Reads the name back after Return. Were the box to drop some of the eleven letters,
             // the layout check below would pass on a shorter name and prove less than its title
             // says; a missing sheet gives an empty text and is reported here too.
             if (shown != "WMWMWMWMWMW")
                 findings.missed("character creation", "the typed name shows as \"" + shown + "\"");
         });
         r.check("character creation, longest name");
     }},
    {"campaignStart",
     [](Reach& r) {
         r.click("title menu", "Single Player");
         r.waitForTitleMenuToGo("the single player menu");
         r.click("single player menu", "New Campaign");
         r.script.settle(20);
         r.click("character selection", "Select");
         // The campaign's start is given far longer to settle than the menus, 60 against 10 or 20.
         // The entry ends with the check and queues no step to leave the screen.
         r.script.settle(60);
         r.check("the campaign's first screen");
     }},
    {"multiplayer",
     [](Reach& r) {
         r.click("title menu", "Multiplayer");
         r.waitForTitleMenuToGo("the multiplayer entry");
         r.check("multiplayer entry");
         // The saved characters to edit, from its Edit button.
         WWindow& root = r.root;
         r.clickFound("multiplayer entry", "the edit button", [&root]() -> WWindow* {
             auto* setup = findWindow<WMultiSetup>(root);
             return setup != nullptr ? setup->editButton : nullptr;
         });
         r.waitFor<WSaveCharScreen>("the saved characters");
         r.check("multiplayer entry, the saved characters");
         // The inner screen is left first: Back belongs to the multiplayer entry, which lies under
         // the saved characters until Cancel has closed them.
         r.leaveBy("the saved characters", "Cancel");
         r.leaveBy("multiplayer entry", "Back");
     }},
    {"localGame",
     [](Reach& r) {
         r.key(platform::vk::kF1 + 9);
         r.waitForTitleMenuToGo("the local game's setup");
         r.check("local game setup");
         // The host's rules, first as they come, then with the longest time of day chosen.
         r.click("local game setup", "Options");
         r.waitFor<WGameOptionsWindow>("the server options");
         r.check("server options");
         WWindow& root = r.root;
         r.clickFound("server options", "the time of day", [&root]() -> WWindow* {
             auto* options = findWindow<WGameOptionsWindow>(root);
             return options != nullptr ? options->timeOfDayList : nullptr;
         });
         r.script.settle(3);
         r.check("server options, the time of day list dropped");
         // Clicks the row by its text in the list that the step before dropped, so the two must
         // keep this order.
         r.click("server options, time of day", "As the mission says");
         r.script.settle(3);
         r.check("server options, the longest time of day");
         r.leaveBy("server options", "Cancel");
         // The mission browser, from the button that chooses the mission.
         r.clickFound("local game setup", "the mission button", [&root]() -> WWindow* {
             auto* setup = findWindow<WGameSetup>(root);
             return setup != nullptr ? setup->chooseMissionButton : nullptr;
         });
         r.waitFor<WLoadMissionScreen>("the mission browser");
         r.check("local game setup, the mission browser");
         r.leaveBy("the mission browser", "Cancel");
         r.leaveBy("local game setup", "Leave");
     }},
    {"messageLog",
     [](Reach& r) {
         r.key(platform::vk::kF1 + 7);
         // Waits for the log's own type, because the title menu stays and its going cannot be the
         // sign that the log is open.
         r.waitFor<WLog>("the message log");
         r.check("message log");
         // It opens beside the title menu, which stays: left when it goes.
         ScreenDriver& driver = r.driver;
         WWindow& root = r.root;
         guidrive::leaveScreen(
             r.script, "message log" + r.at,
             [&driver, &root] {
                 // The X is searched for inside the log and not from the root, so another window's
                 // control of the same text cannot be clicked in its place. A false return tells
                 // leaveScreen that no click was taken.
                 auto* log = findWindow<WLog>(root);
                 WWindow* close = log != nullptr ? guidrive::findControl(*log, "X") : nullptr;
                 return close != nullptr && driver.click(*close);
             },
             [&root] { return findWindow<WLog>(root) == nullptr; });
     }},
};

// The parameter pairs an index into kEntries with a screen size.
class FrontEndSweep : public sweep::SweepFixture,
                      public testing::WithParamInterface<std::tuple<std::size_t, ScreenSize>> {};

TEST_P(FrontEndSweep, theScreenPassesTheLayoutCheck) {
    const Entry& entry = kEntries[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    // Declared outside the run because the queued steps hold references to it and fill it while
    // the program runs; it is read after runProgram has returned.
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            // The inner braces fill the base sweep::Reach, and the last field is the suffix that
            // tells the sizes apart in the findings. The wait for the title menu is queued before
            // this, so an entry's first click finds the menu there.
            Reach reach{{script, driver, findings, root, " at " + sweep::sizeName(size)}};
            entry.reach(reach);
        });
    // An empty string means that the script came to its end. EXPECT and not ASSERT lets the test
    // go on to report the findings gathered before a wait that failed.
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Screens, FrontEndSweep, sweep::casesAtBothSizes(kEntries), sweep::caseAndSizeName(kEntries));

}  // namespace
