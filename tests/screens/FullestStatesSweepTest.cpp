// Screens in their fullest state, at each screen size: the game bar over a
// squad as large as a squad is, each member named as long as the name box
// takes, in the starter campaign's outpost entered from the world map; the
// speech window of a click on the outpost's trader when his greeting is
// longer than the window shows at once; and the host's server options with
// every option at its longest choice, in real time and then turn-based.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELControls.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/missions/OutpostMission.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

// Used twice: the test writes the save here and then names the same path on the program's command
// line, so the two cannot drift apart.
constexpr const char* kFullSquadSavePath = "/c:/full_squad.sav";

/// As many members as the bar has tabs, each named with as many letters as
/// the name box takes, of the widest letter and told apart by the last.
std::vector<std::string> longestNames() {
    std::vector<std::string> names;
    // One name for each slot of the bar: a run of W's whose last letter becomes 'A' + k. With a
    // length of four, slot 0 would get WWWA and slot 1 WWWB. The length must be at least one,
    // since back() needs a letter to replace.
    for (std::int32_t k = 0; k < WGameBar::kSlots; ++k) {
        std::string name(CharacterIdentityPanel::kNameLength, 'W');
        name.back() = static_cast<char>('A' + k);
        names.push_back(name);
    }
    return names;
}

/// A greeting longer than the speech window shows at once.
const char* const kLongGreeting =
    "Scrip spends here, friend, and so does anything that shoots straight, keeps dry or stops a bleeding. "
    "The road north has taken three caravans this season and given back none of them, so I buy dear and "
    "sell dearer, and I will not haggle with a man who has not eaten. Rope, water, a kit for the wounded: "
    "look them over. If your luck is better than your aim, try a throw of the bones against my pull tabs; "
    "the house takes its share, as houses do. And mind the guard by the post: he counts every hand he sees, "
    "and he has never once counted one short. You will want to know about the road, they all do. Past the "
    "bridge the river bends east and the bank is soft; a truck sinks there to its axles and the vermin come "
    "out at dusk to see what the river brought them. Past the ferry there is a town that still sells diesel, "
    "or did when the last caravan came back, which is longer ago than I like. Bring scrip. Bring water. "
    "Bring more rounds than you think you need, and then a box more, and come back and tell me I was wrong.";

class FullestStatesSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(FullestStatesSweep, theGameBarOverAFullSquadOfTheLongestNamesPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    const std::vector<std::string> names = longestNames();
    Findings findings;
    // Both results are set from inside the run, through references, and judged after it. Their
    // starting values count as failure, so a step that was not reached cannot pass.
    bool saveWritten = false;
    std::size_t tabsShown = 0;
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            // Written while the script is being built, ahead of the steps that enter the campaign
            // from it. The outcome is kept in a flag because the ASSERT that judges it belongs in
            // the test's own body, outside this lambda.
            saveWritten = sweep::writeCampaignSave(kFullSquadSavePath, "qel_outpost", names);
            sweep::enterFromTheWorldMap(script, driver, root, campaignmissiongen::kOutpostKitTag, "the outpost");
            sweep::leaveTheBriefing(script, driver, root);
            sweep::selectByKey(script, driver, 'A');
            script.settle(10);
            // Counts the tabs that are there, visible and carrying a name. The whole && chain is
            // the condition of the ?:, so a tab adds 1 or 0. Without a game screen or bar the
            // count stays 0 and the comparison after the run fails.
            script.then([&tabsShown] {
                WGameMain* main = WGameMain::current();
                if (main == nullptr || main->gameBar == nullptr) return;
                for (WSquadMember* tab : main->gameBar->memberSlots)
                    tabsShown += tab != nullptr && tab->isVisible() && !tab->shownName().empty() ? 1 : 0;
            });
            script.then(
                [&findings, &root, at] { findings.check("game bar, a full squad of the longest names" + at, root); });
        },
        {"-save", kFullSquadSavePath});
    // Comes before the other expectations and ends the test, as without the save the failed wait
    // and the missing tabs would be mere consequences.
    ASSERT_TRUE(saveWritten) << "the campaign's saved game could not be made";
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_EQ(tabsShown, names.size()) << "a tab for each member";
    sweep::report(findings);
}

TEST_P(FullestStatesSweep, theSpeechWindowOfALongGreetingPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    // The outpost's texts with the trader's greeting made long, found before the starter data's.
    const std::filesystem::path folder = drive.path() / "long speech";
    // An output stream makes no folders, so the one for the altered text file has to exist before
    // the file is opened.
    std::filesystem::create_directories(folder / "missions");
    // Read and later written in binary, so the texts keep their bytes and line ends apart from the
    // greeting.
    std::ifstream starter(std::filesystem::path(QEL_STARTER_DATA) / outpostgen::kSpeechPath, std::ios::binary);
    std::string texts((std::istreambuf_iterator<char>(starter)), std::istreambuf_iterator<char>());
    const std::string greeting = "outpost_trader_hello = \"";
    // Must stop the test before the next line. Were the key missing, npos plus the key's 24
    // characters would wrap round to 23, and the replacement would overwrite some other text near
    // the start of the file.
    ASSERT_NE(texts.find(greeting), std::string::npos) << "the starter outpost's greeting";
    // Points just behind the opening quote; the text then runs to the next quote. For
    // outpost_trader_hello = \"Hi.\" at the very start of the file, from is 24, the closing quote
    // is at 27, and 3 characters are replaced. The new greeting must hold no double quote itself,
    // as the text ends at the first one.
    const std::size_t from = texts.find(greeting) + greeting.size();
    texts.replace(from, texts.find('"', from) - from, kLongGreeting);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the program starts and reads it.
    std::ofstream(folder / outpostgen::kSpeechPath, std::ios::binary) << texts;
    Findings findings;
    std::string shown;
    bool scrolls = false;
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            // The program is started with -mission, so the script begins at the briefing and has
            // no title menu or world map to pass through.
            script.waitFor(
                "the briefing", [&root] { return findWindow<WKavdexScreen>(root) != nullptr; }, 2000);
            sweep::leaveTheBriefing(script, driver, root);
            sweep::selectByKey(script, driver, 'A');
            sweep::sendTo(script, driver, outpostgen::kTraderName, "trader");
            script.waitFor(
                "the speech window",
                [] {
                    WGameMain* main = WGameMain::current();
                    return main != nullptr && main->speech != nullptr;
                },
                900);
            script.settle(10);
            // The wait above is met only once a speech window is set, so this step uses it without
            // testing for null. The text is copied out because the window is gone by the time the
            // test compares it.
            script.then([&shown, &scrolls] {
                WSpeech* speech = WGameMain::current()->speech;
                shown = speech->text.c_str();
                // A bar that exists may still be hidden or have nothing to scroll, so the three
                // conditions are asked together; a scroll limit above zero means that some of the
                // text lies beyond what is shown.
                scrolls = speech->speechText->scrollBar() != nullptr && speech->speechText->scrollBar()->isVisible() &&
                          speech->speechText->scrollLimit() > 0;
            });
            script.then([&findings, &root, at] { findings.check("speech window, a long greeting" + at, root); });
            // The window counts as left when the game screen is still there and its speech is
            // null. A missing game screen does not count, so losing the whole screen is not taken
            // for a closed speech.
            guidrive::leaveScreen(
                script, "speech window, a long greeting" + at, [&driver] { return driver.click("Done"); },
                [] {
                    WGameMain* main = WGameMain::current();
                    return main != nullptr && main->speech == nullptr;
                });
        },
        {"-mission", outpostgen::kMissionPath}, (folder / "").string() + ";" + QEL_STARTER_DATA);
    EXPECT_EQ(failure, "") << "the script waited in vain";
    // Also shows that the program read the altered file from the test's folder and not the starter
    // data's own.
    EXPECT_EQ(shown, kLongGreeting);
    EXPECT_TRUE(scrolls) << "the rest of the greeting is reached by the scroll bar";
    sweep::report(findings);
}

/// The index of the longest of the texts.
std::int32_t longestOf(const std::vector<String>& texts) {
    // On a tie max_element keeps the first, so lengths 3, 7, 7 give index 1. An empty vector gives
    // 0, which is no valid index into it, so a caller that goes on to use the entry has to rule
    // that out first.
    const auto longest = std::max_element(texts.begin(), texts.end(),
                                          [](const String& a, const String& b) { return a.length() < b.length(); });
    return static_cast<std::int32_t>(longest - texts.begin());
}

/// Where a person clicks the knob's label of the index: a point of the label
/// that the knob takes the click at; false when there is none.
bool knobLabelPoint(WWindow& root, WRadioButton& knob, std::int32_t index, Point& out) {
    // Tries the knob's area on a grid of every second pixel, row by row from the top left. labelAt
    // takes points relative to the knob, while the click test needs screen points: with the knob
    // at (100, 50), the point (4, 2) becomes (104, 52). Points where another window would take the
    // click are passed over, and out is written only on success.
    const Point origin = knob.screenOrigin();
    for (std::int32_t y = 0; y < knob.height(); y += 2) {
        for (std::int32_t x = 0; x < knob.width(); x += 2) {
            if (WRadioButton::labelAt(Point(x, y), knob.labels.size()) != index) continue;
            const Point screen(origin.x + x, origin.y + y);
            if (guicheck::windowTakingClickAt(root, screen) != &knob) continue;
            out = screen;
            return true;
        }
    }
    return false;
}

/// The server options' steps to their fullest state, as a person sets them.
struct ServerOptions : sweep::Reach {
    // Looked up anew at each use and not stored, because the steps are queued before the window
    // has opened; null while it is not there.
    WGameOptionsWindow* window() const { return findWindow<WGameOptionsWindow>(root); }

    /// The knob turned to its longest label by a click on the label.
    void longestLabel(const std::string& what, WRadioButton* WGameOptionsWindow::*knob) {
        // Capturing self by value copies the object that the reference names, so the step holds a
        // ServerOptions of its own and outlives the one that queued it. The copy's reference
        // members still lead to the same driver, findings and root. The other helpers do likewise.
        const ServerOptions& self = *this;
        script.then([self, what, knob] {
            WGameOptionsWindow* options = self.window();
            WRadioButton* dial = options != nullptr ? options->*knob : nullptr;
            // The violence knob is not there while the installation locks it.
            if (options == nullptr || (dial == nullptr && knob == &WGameOptionsWindow::violenceKnob)) return;
            Point point;
            // The order matters: a null dial is caught before it is used. A knob other than the
            // violence one that is missing ends up here as a finding, as does a longest label with
            // no point that takes a click.
            if (dial == nullptr || !knobLabelPoint(self.root, *dial, longestOf(dial->labels), point)) {
                self.findings.missed("server options", what + "'s longest label takes no click");
                return;
            }
            self.driver.clickAt(point);
        });
        script.settle(2);
    }
    /// The list dropped and its longest entry clicked, the rows scrolled to it as a person scrolls them.
    void longestEntry(const std::string& what, WQELPullDownList* WGameOptionsWindow::*list) {
        // The longest entry is known only when the first step runs, and the wait further down
        // needs it. Both closures share this string, which stays alive as long as either of them
        // does.
        auto entry = std::make_shared<std::string>();
        const ServerOptions& self = *this;
        clickFound("server options", what, [self, list, entry]() -> WWindow* {
            WGameOptionsWindow* options = self.window();
            // An empty list is turned away before longestOf is asked, since its index 0 would lie
            // outside the entries.
            if (options == nullptr || (options->*list)->entries().empty()) return nullptr;
            const std::vector<String>& entries = (options->*list)->entries();
            *entry = entries[static_cast<std::size_t>(longestOf(entries))].c_str();
            return options->*list;
        });
        script.settle(3);
        script.waitFor(
            what + "'s longest entry to take a click",
            [self, entry] {
                // The condition does the work as well as the test. Each try clicks the entry by
                // its text; when that fails, it turns the wheel one notch over the middle of the
                // dropped rows and returns false, so the next try finds the list scrolled further.
                // An entry left empty by the first step ends the wait at once.
                if (entry->empty() || self.driver.click(*entry)) return true;
                auto* drop = findWindow<WPullDown>(self.root);
                auto* rows = drop != nullptr ? findWindow<WListBox>(*drop) : nullptr;
                if (rows != nullptr) self.driver.turnWheel(guidrive::centreOnScreen(*rows), -1);
                return false;
            },
            100);
        script.settle(3);
    }
    /// The slider clicked at its far end.
    void farEnd(WQELSlider* WGameOptionsWindow::*slider) {
        const ServerOptions& self = *this;
        script.then([self, slider] {
            WGameOptionsWindow* options = self.window();
            if (options == nullptr) return;
            const WQELSlider& knob = *(options->*slider);
            const Point origin = knob.screenOrigin();
            // The last pixel inside the slider: one at x 200 that is 150 wide is clicked at 349,
            // as 350 would already be beside it. Half the height keeps the click on its middle
            // line.
            self.driver.clickAt(Point(origin.x + knob.width() - 1, origin.y + knob.height() / 2));
        });
        script.settle(2);
    }
    /// The switch clicked to the state of the longer label (on, when wanted on whatever its label).
    void longerLabel(WQELCheckBox* WGameOptionsWindow::*check, bool wantOn = false) {
        const ServerOptions& self = *this;
        script.then([self, check, wantOn] {
            WGameOptionsWindow* options = self.window();
            if (options == nullptr) return;
            WQELCheckBox& box = *(options->*check);
            const String on = Language::interfaceTexts.Find(String("optionsNet_on"));
            const String off = Language::interfaceTexts.Find(String("optionsNet_off"));
            // With labels of two letters for on and three for off, 2 >= 3 is false and the box is
            // to end unchecked; equal lengths choose on. wantOn settles it as on without regard to
            // the labels.
            const bool checked = wantOn || on.length() >= off.length();
            // A click flips the box, so it is made only when the state differs; clicking
            // regardless would turn a box that is already right to the shorter label.
            if (box.isChecked() != checked) self.driver.click(box);
        });
        script.settle(2);
    }
    /// The box given its widest value, typed over what it holds.
    void widest(WQELIntBox* WGameOptionsWindow::*box, const std::string& value) {
        // Wraps the member pointer in a function, so the number boxes share the steps of typeInto
        // with a field of another kind, such as the game time that the test passes as a lambda.
        typeInto([box](WGameOptionsWindow& options) -> WWindow* { return options.*box; }, value);
    }
    void typeInto(std::function<WWindow*(WGameOptionsWindow&)> box, const std::string& value) {
        const ServerOptions& self = *this;
        script.then([self, box, value] {
            WGameOptionsWindow* options = self.window();
            WWindow* field = options != nullptr ? box(*options) : nullptr;
            // The click has to come first, to put the typing into this field. When the window or
            // the field is missing or takes no click, nothing is typed, so the value cannot land
            // in some other control.
            if (field == nullptr || !self.driver.click(*field)) {
                self.findings.missed("server options", "a box for " + value + " takes no click");
                return;
            }
            self.driver.type(value);
            self.driver.pressKey(platform::vk::kReturn);
        });
        script.settle(2);
    }
    void check(const std::string& screen) {
        const ServerOptions& self = *this;
        const std::string name = screen + at;
        script.then([self, name] { self.findings.check(name, self.root); });
    }
};

TEST_P(FullestStatesSweep, theServerOptionsWithEveryOptionAtItsLongestChoicePassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    // Two separate snapshots of the window's texts, as the second half of the script changes what
    // the first half showed.
    std::vector<std::string> realTime, turnBased;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            ServerOptions o{{script, driver, findings, root, " at " + sweep::sizeName(size)}};
            sweep::waitForTheTitleMenu(script, root);
            // The local game's lobby, where the host sets the rules.
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 9); });
            script.waitFor("the local game's setup", [&root] { return findWindow<WMainMenu>(root) == nullptr; });
            script.settle(10);
            o.click("local game setup", "Options");
            script.waitFor("the server options", [&root] { return findWindow<WGameOptionsWindow>(root) != nullptr; });
            script.settle(5);

            o.longestLabel("the bandwidth", &WGameOptionsWindow::bandwidthKnob);
            o.longestLabel("the line of sight", &WGameOptionsWindow::sightKnob);
            o.longestLabel("the violence", &WGameOptionsWindow::violenceKnob);
            o.longestEntry("the game points", &WGameOptionsWindow::gamePointsList);
            o.longestEntry("the time of day", &WGameOptionsWindow::timeOfDayList);
            o.farEnd(&WGameOptionsWindow::friendlyFireSlider);
            o.farEnd(&WGameOptionsWindow::speedSlider);
            o.longerLabel(&WGameOptionsWindow::spectateCheck);
            o.longerLabel(&WGameOptionsWindow::allowXPCheck);
            o.longerLabel(&WGameOptionsWindow::customCharsCheck);
            // Asks for on whatever the labels' lengths, ahead of the step that types 30 into the
            // game time box. The turn time switch and its box are handled in the same order.
            o.longerLabel(&WGameOptionsWindow::gameTimeCheck, true);
            o.widest(&WGameOptionsWindow::squadSizeBox, "6");
            o.widest(&WGameOptionsWindow::numGamesBox, "100");
            o.widest(&WGameOptionsWindow::pointsLimitBox, "100");
            o.typeInto([](WGameOptionsWindow& options) -> WWindow* { return options.gameTimeBox; }, "30");
            // Collects the texts of the visible direct children of the window, and nothing when
            // the window is gone. The steps take this lambda by copy, as it is a local of the
            // lambda that builds the script and does not outlive it.
            const auto shownTexts = [&root](std::vector<std::string>& into) {
                if (auto* options = findWindow<WGameOptionsWindow>(root)) {
                    for (WWindow* child = options->firstChild(); child != nullptr; child = child->next())
                        if (child->isVisible()) into.push_back(guicheck::shownText(*child));
                    // The lists show their entry in a label of their own.
                    for (WQELPullDownList* list : {options->gamePointsList, options->timeOfDayList})
                        into.push_back(list->label()->text().c_str());
                }
            };
            // Has to be queued before the turn-based knob is turned, since the speed's text is
            // expected here and must be missing from the later snapshot.
            script.then([&realTime, shownTexts] { shownTexts(realTime); });
            o.check("server options, every option at its longest, real time");

            // Turn-based: the turn's time limit shows in place of the speed, at its widest.
            o.longestLabel("the turn-based mode", &WGameOptionsWindow::turnBasedKnob);
            o.longerLabel(&WGameOptionsWindow::turnTimeCheck, true);
            o.widest(&WGameOptionsWindow::turnTimeBox, "120");
            script.then([&turnBased, shownTexts] { shownTexts(turnBased); });
            o.check("server options, every option at its longest, turn-based");
            guidrive::leaveScreenByClick(script, driver, root, "server options" + o.at, "Cancel");
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    // Compares whole texts, so \"100\" is not found in \"100%\".
    const auto shows = [](const std::vector<std::string>& texts, const char* text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    for (const char* text : {"100%", "200%", "6", "100", "30", "150000", "As the mission says"})
        EXPECT_TRUE(shows(realTime, text)) << text;
    // The search above is content with a single \"100\", though two boxes were given that value;
    // the count makes sure that both show it.
    EXPECT_EQ(std::count(realTime.begin(), realTime.end(), "100"), 2) << "the games and the points limit";
    EXPECT_TRUE(shows(turnBased, "120"));
    // Means something only together with the expectation above that the real-time snapshot holds
    // \"200%\": the text was there and has gone.
    EXPECT_FALSE(shows(turnBased, "200%")) << "the speed goes with turn-based play";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullestStatesSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
