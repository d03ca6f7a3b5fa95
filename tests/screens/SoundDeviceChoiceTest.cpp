// The sound page lists the output devices the sound layer reports after the
// system's default; a device picked there is kept by Done in the settings
// file and shown as the choice at the next start.
#include <gtest/gtest.h>

#include <string>

#include "common/Options.h"
#include "common/WQELText.h"
#include "engine/gui/WListBox.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WSoundOptions.h"
#include "main_menu/WMainMenu.h"
#include "platform/sound/Sound.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

constexpr int kRowHeight = 18;

class SoundDeviceChoiceTest : public sweep::SweepFixture {
protected:
    SoundDeviceChoiceTest() {
        platform::HeadlessSound::Settings settings = platform::headlessSound().settings();
        settings.available = true;
        settings.devices = {{"Headless output", false}, {"Desk speakers", false}, {"Headset", false}};
        platform::headlessSound().setSettings(settings);
    }

    /// Options from the title menu, then its sound tab.
    static void openTheSoundPage(ScriptWindow& script, ScreenDriver& driver, WWindow& root) {
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] { EXPECT_TRUE(driver.click("Options")); });
        script.waitFor("the options window", [&root] { return findWindow<WOptionsWindow>(root) != nullptr; });
        script.settle();
        script.then([&driver, &root] {
            auto* options = findWindow<WOptionsWindow>(root);
            ASSERT_NE(options, nullptr);
            EXPECT_TRUE(driver.click(*options->soundTab));
        });
        script.settle();
    }

    /// The texts of the page's device rows, one a line.
    static std::string rowTexts(WWindow& root) {
        auto* options = findWindow<WOptionsWindow>(root);
        if (options == nullptr || !options->soundPage->isVisible()) return "no sound page";
        std::string texts;
        for (WListItem* row : options->soundPage->deviceList->items()) {
            const auto* item = dynamic_cast<WStdItem*>(row);
            texts += std::string(item != nullptr ? item->itemText().c_str() : "?") + "\n";
        }
        return texts;
    }
};

TEST_F(SoundDeviceChoiceTest, aDevicePickedOnTheSoundPageIsStoredAndChosenAtTheNextStart) {
    std::string rowsShown, note;
    const std::string firstRun =
        sweep::runProgram({800, 600}, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            openTheSoundPage(script, driver, root);
            script.then([&] {
                rowsShown = rowTexts(root);
                auto* options = findWindow<WOptionsWindow>(root);
                ASSERT_NE(options, nullptr);
                note = options->soundPage->nextStartNote->isVisible()
                           ? options->soundPage->nextStartNote->text().c_str()
                           : "";
                const Point origin = options->soundPage->deviceList->screenOrigin();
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
                const auto* row = dynamic_cast<WStdItem*>(list->getSelected());
                selectedRow = row != nullptr ? row->itemText().c_str() : "none";
            });
            script.then([&driver] { EXPECT_TRUE(driver.click("Cancel")); });
            script.waitFor("Cancel to close the options", [&root] {
                return findWindow<WOptionsWindow>(root) == nullptr && findWindow<WMainMenu>(root) != nullptr;
            });
        });
    EXPECT_EQ(secondRun, "");
    EXPECT_EQ(selectedRow, "Headset");
    EXPECT_EQ(Options::instance().soundDevice, String("Headset"));
}

}  // namespace
