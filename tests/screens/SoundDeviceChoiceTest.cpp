// The sound page lists the output devices the sound layer reports after the
// system's default; a device picked there is kept by Done in the settings
// file and shown as the choice at the next start. Beside them the 3D
// providers: a row picked opens at once, Done keeps it, Cancel undoes it.
#include <gtest/gtest.h>

#include <string>

#include "common/Options.h"
#include "common/WQELText.h"
#include "common/WTabGroup.h"
#include "engine/gui/WListBox.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WSoundOptions.h"
#include "main_menu/WMainMenu.h"
#include "platform/sound/Sound.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

// Clicks are aimed from this height: the middle of row n lies n * 18 + 9 pixels below the list's
// top, so row 2 is hit at 45. That holds only while the list is not scrolled and its rows are this
// tall.
constexpr int kRowHeight = 18;

// The fixture both suites share. The headless devices are set in the constructor, before a test
// body starts the program, so the sound page finds them from the first frame.
class SoundDeviceChoiceTest : public sweep::SweepFixture {
protected:
    // The current settings are copied, changed and set back whole, so whatever else they hold
    // stays as it was.
    SoundDeviceChoiceTest() {
        platform::HeadlessSound::Settings settings = platform::headlessSound().settings();
        settings.available = true;
        // The order matters: the tests expect "Default output" in row 0 where the first of these
        // stands, then the other two by name, which makes "Headset" row 2.
        settings.devices = {{"Headless output", false}, {"Desk speakers", false}, {"Headset", false}};
        platform::headlessSound().setSettings(settings);
    }

    /// Options from the title menu, then its sound tab.
    static void openTheSoundPage(ScriptWindow& script, ScreenDriver& driver, WWindow& root) {
        // These calls only queue steps. The windows do not exist yet while the script is being
        // written, so each step looks them up again when it runs.
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] { EXPECT_TRUE(driver.click("Options")); });
        script.waitFor("the options window", [&root] { return findWindow<WOptionsWindow>(root) != nullptr; });
        script.settle();
        // A failed ASSERT here leaves only this lambda, not the test; it keeps the next line from
        // reading through a null pointer.
        script.then([&driver, &root] {
            auto* options = findWindow<WOptionsWindow>(root);
            ASSERT_NE(options, nullptr);
            EXPECT_TRUE(driver.click(*options->soundTab));
        });
        script.settle();
    }

    /// The texts of the rows of the page's device list, or of its provider list, one a line.
    static std::string rowTexts(WWindow& root, bool providers = false) {
        auto* options = findWindow<WOptionsWindow>(root);
        // A text no list would give, so a missing or hidden page shows up as a readable mismatch
        // instead of a crash.
        if (options == nullptr || !options->soundPage->isVisible()) return "no sound page";
        std::string texts;
        WSoundOptions& page = *options->soundPage;
        for (WListItem* row : (providers ? page.providerList : page.deviceList)->items()) {
            // A row of another kind still adds a line, "?", so the number and order of the rows
            // can be checked too.
            const auto* item = dynamic_cast<WStdItem*>(row);
            texts += std::string(item != nullptr ? item->itemText().c_str() : "?") + "\n";
        }
        return texts;
    }
};

TEST_F(SoundDeviceChoiceTest, aDevicePickedOnTheSoundPageIsStoredAndChosenAtTheNextStart) {
    // Filled in by the script's steps and compared once the program has ended.
    std::string rowsShown, note;
    const std::string firstRun =
        sweep::runProgram({800, 600}, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            openTheSoundPage(script, driver, root);
            script.then([&] {
                // Rows and note are both read before the click, so the note is expected on the
                // page without any pick being made.
                rowsShown = rowTexts(root);
                auto* options = findWindow<WOptionsWindow>(root);
                ASSERT_NE(options, nullptr);
                note = options->soundPage->nextStartNote->isVisible()
                           ? options->soundPage->nextStartNote->text().c_str()
                           : "";
                const Point origin = options->soundPage->deviceList->screenOrigin();
                // 2 * 18 + 9 = 45 pixels down, the middle of the third row, "Headset".
                driver.clickAt(Point(origin.x + 40, origin.y + 2 * kRowHeight + kRowHeight / 2));
            });
            script.settle();
            script.then([&driver] { EXPECT_TRUE(driver.click("Done")); });
            script.waitFor("Done to close the options", [&root] {
                return findWindow<WOptionsWindow>(root) == nullptr && findWindow<WMainMenu>(root) != nullptr;
            });
        });
    EXPECT_EQ(firstRun, "");
    EXPECT_EQ(rowsShown, "Default output\nDesk speakers\nHeadset\n");
    EXPECT_EQ(note, "A new sound device is used from the next start.");
    EXPECT_NE(drive.read("qel.cfg").find("{sound.device} = {Headset}"), std::string::npos);

    // The next start knows only the file.
    Options::resetForTests();
    std::string selectedRow;
    const std::string secondRun =
        sweep::runProgram({800, 600}, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            openTheSoundPage(script, driver, root);
            script.then([&] {
                auto* options = findWindow<WOptionsWindow>(root);
                ASSERT_NE(options, nullptr);
                WListBox* list = options->soundPage->deviceList;
                // With nothing selected the cast of null gives null as well, and the result reads
                // "none".
                const auto* row = dynamic_cast<WStdItem*>(list->getSelected());
                selectedRow = row != nullptr ? row->itemText().c_str() : "none";
            });
            // This run picks nothing and leaves by Cancel, so the choice seen can only come from
            // what the first run stored.
            script.then([&driver] { EXPECT_TRUE(driver.click("Cancel")); });
            script.waitFor("Cancel to close the options", [&root] {
                return findWindow<WOptionsWindow>(root) == nullptr && findWindow<WMainMenu>(root) != nullptr;
            });
        });
    EXPECT_EQ(secondRun, "");
    EXPECT_EQ(selectedRow, "Headset");
    EXPECT_EQ(Options::instance().soundDevice, String("Headset"));
}

struct ProviderChoiceCase {
    const char* name;
    /// The provider the settings file holds before the run; none when empty.
    const char* storedProvider;
    // Row in the provider list, counted from 0. The test also compares it with the open provider's
    // index, so rows and provider indices must run in step.
    int pickedRow;
    /// The options window's button that closes it.
    const char* leaveBy;
    // What the settings file must hold after the window closes, by Cancel as well as by Done.
    const char* savedProvider;
    /// The sound manager's open provider once the window has closed; 0 is none.
    int openAfterwards;
};

// In the second case nothing is stored, so provider 1 is open at first; clicking row 0 opens 0,
// and Cancel must bring back 1 both in the sound manager and in the file.
const ProviderChoiceCase kProviderChoiceCases[] = {
    {"noThreeDSoundKeptByDone", "", 0, "Done", "No 3D Sound", 0},
    {"noThreeDSoundUndoneByCancel", "", 0, "Cancel", "miles fast 2d positional audio", 1},
    {"threeDSoundTurnedBackOn", "No 3D Sound", 1, "Done", "miles fast 2d positional audio", 1},
};

class SoundProviderChoiceTest : public SoundDeviceChoiceTest, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(SoundProviderChoiceTest, aProviderPickedOnTheSoundPageOpensAtOnceAndDoneKeepsIt) {
    // The parameter carries an index into the table, not the case itself.
    const ProviderChoiceCase& c = kProviderChoiceCases[std::get<0>(GetParam())];
    const sweep::ScreenSize size = std::get<1>(GetParam());
    const std::string stored = c.storedProvider;
    // Written before the program starts, since it is the start that reads it. With nothing stored,
    // no file is written here.
    if (!stored.empty()) drive.write("qel.cfg", "{sound.provider} = {" + stored + "}\r\n");
    soundManager().setStartsForTests(true);
    std::string rowsShown, selectedAtOpen;
    // -1 matches no expected index, so a step that never ran cannot pass for provider 0.
    int openAfterPick = -1, openAfterwards = -1;
    // The page with its provider rows, which the sweep's silent runs never show.
    sweep::Findings findings;
    const std::string run = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            openTheSoundPage(script, driver, root);
            script.then([&] {
                findings.check("options, sound page with providers at " + sweep::sizeName(size), root);
                rowsShown = rowTexts(root, true);
                auto* options = findWindow<WOptionsWindow>(root);
                ASSERT_NE(options, nullptr);
                WListBox* list = options->soundPage->providerList;
                const auto* row = dynamic_cast<WStdItem*>(list->getSelected());
                selectedAtOpen = row != nullptr ? row->itemText().c_str() : "none";
                const Point origin = list->screenOrigin();
                // Row 0 is clicked 9 pixels below the list's top, row 1 at 27.
                driver.clickAt(Point(origin.x + 40, origin.y + c.pickedRow * kRowHeight + kRowHeight / 2));
            });
            script.settle();
            // Read while the options are still open: after the button, a provider opened by the
            // pick could not be told from one opened by Done.
            script.then([&] { openAfterPick = soundManager().getOpenProviderIndex(); });
            script.then([&driver, &c] { EXPECT_TRUE(driver.click(c.leaveBy)); });
            script.waitFor("the options to close", [&root] {
                return findWindow<WOptionsWindow>(root) == nullptr && findWindow<WMainMenu>(root) != nullptr;
            });
            script.then([&] { openAfterwards = soundManager().getOpenProviderIndex(); });
        },
        {}, QEL_STARTER_DATA, true);
    EXPECT_EQ(run, "");
    sweep::report(findings);
    EXPECT_EQ(rowsShown, "No 3D Sound\nmiles fast 2d positional audio\n");
    // With nothing stored the second provider is expected as the selection, not "No 3D Sound".
    EXPECT_EQ(selectedAtOpen, stored.empty() ? "miles fast 2d positional audio" : stored) << "the stored provider";
    EXPECT_EQ(openAfterPick, c.pickedRow) << "a picked provider opens at once";
    EXPECT_EQ(openAfterwards, c.openAfterwards);
    const std::string saved = std::string("{sound.provider} = {") + c.savedProvider + "}";
    EXPECT_NE(drive.read("qel.cfg").find(saved), std::string::npos) << drive.read("qel.cfg");
}

// Both calls need the same table, as the index in the parameter picks the case and its name alike.
INSTANTIATE_TEST_SUITE_P(Cases, SoundProviderChoiceTest, sweep::casesAtBothSizes(kProviderChoiceCases),
                         sweep::caseAndSizeName(kProviderChoiceCases));

}  // namespace
