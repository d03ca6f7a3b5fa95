#pragma once
// What the campaign editor's tests share: the toolkit's scripted dialog loop
// on an 800 x 600 headless screen, a campaign record of the test's own behind
// theCampaign (the editor replaces it), the C drive in a temporary folder and
// a search path whose first folder takes the writes, with the starter data
// behind it, and the helpers that answer the editor's dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/editor/CampaignOperations.h"
#include "campaign/editor/WCampaignMain.h"
#include "campaign/editor/WCampaignPanels.h"
#include "campaign/world_map/WWorldWindow.h"
#include "common/WQELStatus.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image32.h"
#include "platform/window/Window.h"
#include "tests/support/TempDrive.h"
#include "tests/support/gui/ScreenDriver.h"

namespace campaigneditortest {

using dialogtest::text;

constexpr std::uint16_t kControl = WCampaignMain::kControlHeld;
constexpr std::uint16_t kAlt = WCampaignMain::kAltHeld;

class CampaignEditorTest : public dialogtest::DialogTest {
protected:
    CampaignEditorTest() : previousCampaign_(theCampaign) {
        manager.closeDisplay();
        EXPECT_TRUE(display->setMode(800, 600, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
        // Loads and saves run a frame of the script loop by the clock: a frozen one runs none.
        WQELStatus::setClockForTests([] { return std::int64_t{0}; });
        resetCampaignBrushForTests();
        theCampaign = new Campaign();
        std::filesystem::create_directories(dataFolder() / "campaigns");
        std::filesystem::create_directories(dataFolder() / "tables");
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String((dataFolder().string() + ";" + QEL_STARTER_DATA).c_str()));
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        imageFormatManager().addStandardDevices();
        holder = new WWindow(manager.root(), Rect(0, 0, 800, 600));
    }
    ~CampaignEditorTest() override {
        delete holder;
        manager.flushDeletes();
        delete theCampaign;
        theCampaign = previousCampaign_;
        Dictionary::setFileOpener(previousOpener_);
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        resetCampaignBrushForTests();
        WQELStatus::setClockForTests(nullptr);
    }

    std::filesystem::path dataFolder() const { return drive.path() / "data"; }

    /// The editor on the 800 x 600 holder; leaving it counts in leaves.
    WCampaignMain& openEditor() {
        editor = new WCampaignMain(holder, [this] { ++leaves; });
        flushEvents();
        return *editor;
    }
    static void flushEvents() {
        while (eventManager()._flushEvents()) {
        }
    }

    /// The file dialog on top takes the name in its folder and confirms.
    void chooseFile(const std::string& name) {
        auto* dialog = guidrive::findWindow<WFileDialog>(*manager.root());
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        shownTitles.push_back(text(dialog->text()));
        // A click in the box selects what it holds: the typing replaces it.
        ASSERT_TRUE(driver.click(*dialog->nameBox())) << "the name box lies under another window";
        driver.type(name);
        driver.pressKey(platform::vk::kReturn);
    }
    /// The message box on top, its title and text noted, is answered with the button of the flag.
    void answerBox(std::int32_t flag, std::int32_t offered) {
        auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
        ASSERT_NE(box, nullptr) << "no message box";
        noteBox(*box);
        std::int32_t index = 0;
        for (std::int32_t bit = 1; bit < flag; bit <<= 1) index += (offered & bit) != 0 ? 1 : 0;
        ASSERT_LT(static_cast<std::size_t>(index), box->buttons().size());
        EXPECT_TRUE(driver.click(*box->buttons()[static_cast<std::size_t>(index)]))
            << "the button lies under another window";
    }
    /// "Save Changes?" answered.
    void answerSaveChanges(std::int32_t flag) {
        answerBox(flag, DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
    }
    /// Closes whatever modal window is on top, noting its title (and a message box's text).
    void closeTop(std::int32_t result) {
        WWindow* top = manager.topModal();
        ASSERT_NE(top, nullptr);
        if (auto* box = dynamic_cast<WMessageBox*>(top)) {
            noteBox(*box);
        } else {
            shownTitles.push_back(text(top->text()));
        }
        top->close(result);
    }
    void noteBox(WMessageBox& box) {
        shownTitles.push_back(text(box.text()));
        std::string lines;
        for (const MarkupLine& line : box.messageText()->markup().lines()) lines += text(line.text);
        // The box centres its text with a layout tag.
        for (std::size_t open = lines.find('<'); open != std::string::npos; open = lines.find('<')) {
            const std::size_t close = lines.find('>', open);
            if (close == std::string::npos) break;
            lines.erase(open, close - open + 1);
        }
        shownMessages.push_back(lines);
    }
    std::string fileName() const { return text(editor->fileNameText()->text()); }
    bool pressKey(std::uint8_t key, std::uint16_t modifiers = 0) { return editor->onKeyPress(key, 0, modifiers); }

    /// A grid of the size in 75-pixel cells, with the lists' weights sized to the campaign's.
    static void makeGrid(std::int32_t columns, std::int32_t rows) {
        theCampaign->gridWidth = columns;
        theCampaign->gridHeight = rows;
        theCampaign->cellSize = 75;
        theCampaign->resizeGrid();
    }
    /// The campaign's lists: two story locations, a special location, two forces, a landscape.
    static void addLists() {
        Campaign& campaign = *theCampaign;
        for (const char* name : {"outpost", "ferry"}) {
            CoreMission mission;
            mission.name = name;
            mission.locX = 40;
            mission.locY = 60;
            campaign.coreMissions.push_back(mission);
        }
        campaign.coreMissions[1].locX = 300;
        campaign.coreMissions[1].locY = 210;
        SpecialMission wreck;
        wreck.name = "wreck";
        campaign.specialMissions.push_back(wreck);
        for (const char* name : {"raiders", "vermin"}) {
            RandomForce force;
            force.name = name;
            campaign.randomForces.push_back(force);
        }
        campaign.landscapes.push_back(String("missions/plain.mis"));
        campaign.fitTileWeights();
    }
    /// Selects the row of the shown mode's list as a click on it does.
    void selectRow(std::int32_t row) {
        auto* panel = dynamic_cast<WCampaignListPanel*>(editor->panel(editor->mode()));
        ASSERT_NE(panel, nullptr);
        WListItem* item = panel->list()->itemAt(row);
        ASSERT_NE(item, nullptr);
        item->select();
        flushEvents();
    }
    static std::vector<std::int32_t>& weights(std::int32_t column, std::int32_t row, CampaignWeightKind kind) {
        CampaignTile& tile = theCampaign->grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
        return kind == SpecialWeights ? tile.specialWeights
                                      : (kind == ForceWeights ? tile.forceWeights : tile.landscapeWeights);
    }
    /// A file of the starter data copied into the writable folder, where the file dialog finds it.
    void copyStarterFile(const std::string& relative) {
        std::filesystem::create_directories((dataFolder() / relative).parent_path());
        std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / relative, dataFolder() / relative,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void writeFile(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories((dataFolder() / relative).parent_path());
        std::ofstream(dataFolder() / relative, std::ios::binary) << bytes;
    }

    testsupport::TempDrive drive;
    guidrive::ScreenDriver driver{manager};
    WWindow* holder = nullptr;
    WCampaignMain* editor = nullptr;
    int leaves = 0;
    std::vector<std::string> shownTitles;
    std::vector<std::string> shownMessages;

private:
    Campaign* previousCampaign_;
    Dictionary::FileOpener previousOpener_;
};

}  // namespace campaigneditortest
