// The campaign editor with an author's own folder first on the search path,
// empty and writable, and the starter data behind it: the tables and folders
// it lists come from the second folder, its saves go to the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "campaign/editor/tests/CampaignEditorFixture.h"
#include "common/Language.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/tests/ShownWindows.h"
#include "engine/window/KeyEvent.h"
#include "platform/fs/Fs.h"

namespace {

using campaigneditortest::text;

class CampaignOwnFolderTest : public campaigneditortest::CampaignEditorTest {
protected:
    CampaignOwnFolderTest() {
        // The shared fixture gives the first folder these; an author's new folder has none.
        std::filesystem::remove_all(dataFolder() / "campaigns");
        std::filesystem::remove_all(dataFolder() / "tables");
        platform::invalidateNameCache();
        // The boxes' error texts come from the starter data's tables.
        Language::localeFolder = "locale";
        openEditor();
    }
    ~CampaignOwnFolderTest() override { Language::localeFolder = previousLocale_; }

    /// The topmost shown window of the type, found from the root as an eye finds it.
    template <class T>
    T* shown() {
        return dialogtest::topmostShown<T>(*manager.root());
    }
    static WButton* buttonBelow(WWindow& under, const std::string& label) {
        return dialogtest::buttonLabelled(under, label);
    }
    /// Clicks the title's button and then the item of its drop list, at their places.
    void choose(const std::string& title, const std::string& label) {
        WButton* button = buttonBelow(*editor, title);
        ASSERT_NE(button, nullptr) << title;
        click(button);
        flushEvents();
        WPullDown* menu = editor->openMenu();
        ASSERT_NE(menu, nullptr) << title;
        for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
            auto* item = dynamic_cast<WPullDownItem*>(child);
            if (item == nullptr || text(item->itemText()) != label) continue;
            click(item);
            flushEvents();
            manager.flushDeletes();
            return;
        }
        FAIL() << "no item " << label;
    }
    void typeNameAndPress(const std::string& name, const char* button) {
        dialogtest::typeNameAndPress(*this, name, button);
    }
    /// The box shown, its title and message noted, closed by its first button.
    void noteAndCloseBox() {
        auto* box = shown<WMessageBox>();
        ASSERT_NE(box, nullptr) << "no box";
        noteBox(*box);
        click(box->buttons().front());
    }
    void controlKey(std::uint8_t code) {
        KeyPressEvent event(0, 0, code, campaigneditortest::kControl);
        manager.evtKeyPress(&event);
        flushEvents();
    }

private:
    String previousLocale_ = Language::localeFolder;
};

// Import Data offers the table's whole name and opens it with Open as it
// comes; Save As makes "campaigns/" in the author's folder; the saved
// campaign counts as unchanged, so Ctrl+Q leaves without asking.
TEST_F(CampaignOwnFolderTest, anImportedCampaignSavedIntoTheOwnFolderIsUnchangedAndLeavesAtOnce) {
    std::string offered;
    then([&] {
        auto* dialog = shown<WFileDialog>();
        ASSERT_NE(dialog, nullptr);
        offered = text(dialog->nameBox()->text());
        click(dialog->enterButton());
    });
    choose("Tools", "Import Data");
    EXPECT_EQ(offered, "campaign.txt");
    EXPECT_EQ(shown<WMessageBox>(), nullptr);
    EXPECT_FALSE(theCampaign->coreMissions.empty()) << "the starter table was read";
    EXPECT_EQ(fileName().back(), '*');

    then([&] { typeNameAndPress("mycamp", "Save"); });
    choose("File", "Save As");
    EXPECT_EQ(shown<WMessageBox>(), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(dataFolder() / "campaigns" / "mycamp.cam"));
    EXPECT_EQ(fileName(), "campaigns/mycamp.cam");
    std::ifstream saved(dataFolder() / "campaigns" / "mycamp.cam", std::ios::binary);
    std::string head(14, '\0');
    saved.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, std::string("<campaign>\0"
                                "21\0",
                                14))
        << "a whole campaign is written as version 21";

    controlKey('Q');
    EXPECT_EQ(leaves, 1) << "no question about changes";
    EXPECT_TRUE(shownMessages.empty());
}

// A campaign saved where no data folder holds it could never be played: the
// save is refused with the reason, and nothing is written there.
TEST_F(CampaignOwnFolderTest, aSaveOutsideTheDataFoldersIsRefusedWithTheReason) {
    then([&] {
        then([&] { noteAndCloseBox(); });
        typeNameAndPress("/c:/mycamp.cam", "Save");
    });
    choose("File", "Save As");
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_NE(shownMessages[0].find("Failed write!"), std::string::npos) << shownMessages[0];
    EXPECT_NE(shownMessages[0].find("A campaign is played from the game's data folders only"), std::string::npos)
        << shownMessages[0];
    EXPECT_FALSE(std::filesystem::exists(drive.path() / "mycamp.cam"));
    // The refused name is not where the next Save As starts: that stays in campaigns/.
    std::string startsIn;
    then([&] {
        auto* dialog = shown<WFileDialog>();
        ASSERT_NE(dialog, nullptr);
        startsIn = text(dialog->folderLabel()->text());
        click(dialog->cancelButton());
    });
    choose("File", "Save As");
    EXPECT_EQ(startsIn, "campaigns");
}

// A campaign is stored under a ".cam" name, the rule Custom Campaign plays
// by: another name is refused with that reason, nothing is written, and the
// refused name is not where the next Save As starts.
TEST_F(CampaignOwnFolderTest, aSaveUnderANameOtherThanCamIsRefusedWithThatReason) {
    then([&] {
        then([&] { noteAndCloseBox(); });
        typeNameAndPress("mycamp.txt", "Save");
    });
    choose("File", "Save As");
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_NE(shownMessages[0].find("campaigns/mycamp.txt"), std::string::npos) << shownMessages[0];
    EXPECT_NE(shownMessages[0].find(".cam"), std::string::npos) << shownMessages[0];
    EXPECT_EQ(shownMessages[0].find("data folders only"), std::string::npos) << "the real reason only";
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "campaigns" / "mycamp.txt"));
    EXPECT_EQ(fileName().rfind("campaigns/.cam", 0), 0u) << fileName();
}

// A save that cannot make its folder says which folder and why.
TEST_F(CampaignOwnFolderTest, aSaveThatCannotMakeItsFolderSaysWhyInTheBox) {
    writeFile("campaigns", "a file where the folder would be");
    platform::invalidateNameCache();
    then([&] {
        then([&] { noteAndCloseBox(); });
        typeNameAndPress("mycamp", "Save");
    });
    choose("File", "Save As");
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "Failed write!\ncampaigns/mycamp.cam\n/c:/data/campaigns: Not a directory");
}

}  // namespace
