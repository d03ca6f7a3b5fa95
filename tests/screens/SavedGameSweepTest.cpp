// The screens of saved games at each screen size: the load screen full of
// saves with long names, and the world map of a saved starter campaign
// loaded from it as a person loads it, with the world map's menu and what
// that menu opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "campaign/world_map_screen/WCampaignWindow.h"
#include "campaign/world_map_screen/WWorldMenu.h"
#include "common/WQELButton.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/save_header/SaveHeader.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

class SavedGameSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {
protected:
    /// A save whose header names a leader, a place and a date as long as a player's may be.
    void writeLongSave(const std::string& name) {
        SaveHeader header;
        header.leaderName = String("Maximilian Wolfgang Hargreaves-Montgomery");
        header.location = String("The Abandoned Waterworks Beneath Old Northgate");
        header.dateText = String("Wednesday, 28 September 2087, 23:59");
        header.sizeText = String("Squad of 12, 1,048,576 bytes");
        header.speechFile = String("missions/outpost_speech.txt");
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        header.write(out);
        std::ofstream(drive.path() / (name + ".sav"), std::ios::binary)
            .write(file->text().c_str(), static_cast<std::streamsize>(file->text().length()));
    }
};

TEST_P(SavedGameSweep, theLoadScreenFullOfLongNamedSavesPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    // More saves than the list shows at once, each name as long as the save screen takes.
    for (int i = 0; i < 14; ++i)
        writeLongSave("Before the assault on the waterworks, attempt " + std::to_string(i + 10));
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::openLoadScreen(script, driver, findings, root);
            script.then([&findings, &root, at] {
                auto* load = findWindow<WSaveLoad>(root);
                if (load == nullptr || load->list == nullptr || load->list->items().size() < 14)
                    findings.missed("load screen", "the saves are not all listed");
                findings.check("load screen, fourteen long-named saves" + at, root);
            });
            // The last row selected, its texts shown on the right.
            script.then([&driver] {
                for (int i = 0; i < 14; ++i) driver.pressKey(platform::vk::kDown);
            });
            script.settle(5);
            script.then([&findings, &root, at] { findings.check("load screen, last save selected" + at, root); });
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

TEST_P(SavedGameSweep, theWorldMapAndItsMenuPassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::openTheStarterWorldMap(script, driver, findings, root);
            script.then([&findings, &root, at] {
                if (findWindow<WMissionItem>(root) == nullptr)
                    findings.missed("world map", "its mission list shows no visited mission");
                findings.check("world map" + at, root);
            });
            sweep::openTheWorldMapsMenu(script, driver, findings, root);
            script.then([&findings, &root, at] { findings.check("world map menu" + at, root); });
            // What the menu opens, each closed again by its own button or Escape.
            for (const char* which : {"save", "options"}) {
                const std::string entry = which;
                script.then([&driver, &findings, &root, entry] {
                    auto* menu = findWindow<WWorldMenu>(root);
                    WQELButton* button = menu == nullptr   ? nullptr
                                         : entry == "save" ? menu->saveButton()
                                                           : menu->optionsButton();
                    if (button == nullptr || !driver.click(*button))
                        findings.missed("world map menu", "its " + entry + " button takes no click");
                });
                script.waitFor("the world map menu's " + entry + " screen",
                               [&root] { return dynamic_cast<WWorldMenu*>(&guicheck::inputScope(root)) == nullptr; });
                script.settle(5);
                script.then([&findings, &root, at, entry] { findings.check("world map menu, " + entry + at, root); });
                // Closed by its own Cancel as a person closes it.
                script.waitFor(
                    "the world map's menu again",
                    [&driver, &root] {
                        if (dynamic_cast<WWorldMenu*>(&guicheck::inputScope(root)) != nullptr) return true;
                        for (const char* close : {"~Cancel", "Cancel"}) {
                            if (driver.click(close)) return false;
                        }
                        driver.pressKey(platform::vk::kEscape);
                        return false;
                    },
                    30);
                script.settle(3);
            }
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SavedGameSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
