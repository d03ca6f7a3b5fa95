// The mission browser over a temporary "missions" tree: which rows it lists
// and in what order, where it opens, how it climbs, and what a selected
// mission shows (or keeps, when its header cannot be read).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/tests/WidgetFixture.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/FilterManager.h"
#include "engine/image/Image32.h"
#include "game/gui/saveload/WLoadMissionScreen.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

// Runs the browser over real files: writeMission saves through the scoped world into the temporary
// drive, a test opens the screen on a path there, and labels, infoText and select read or drive
// the screen's own widgets.
class MissionBrowserTest : public controltest::ControlTest {
protected:
    MissionBrowserTest() {
        manager.setSize(Point(800, 600));
        // The temporary drive is the whole search path, so a relative path such as
        // "missions/a.mis" resolves inside it.
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        files.set("gui/back/saveload.zar", widgettest::solidZar(Point(800, 600), Color(10, 20, 10, 255)));
        // The minimap's picture is resampled through the filters the program registers at start.
        FilterManager::resetForTests();
        FilterManager::create();
        // Language texts are shared by the whole program, so leftovers go first; the two inserted
        // words are the ones the info text assertions look for.
        Language::resetForTests();
        Language::interfaceTexts.insert(String("mission_folder"), String("Folder"));
        Language::interfaceTexts.insert(String("mission_name"), String("Name"));
        std::filesystem::create_directories(drive.path() / "missions");
    }
    // The windows go first, while the texts, the filters, the world and the drive still exist. The
    // loop ends because a deleted child leaves its parent's list.
    ~MissionBrowserTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Language::resetForTests();
        FilterManager::resetForTests();
    }

    /// A mission file whose header names it; with a minimap of one colour when asked.
    void writeMission(const std::string& relative, const std::string& name, bool minimap) {
        // The header belongs to the world and outlives one call: without the clearing, a mission
        // written without a minimap would carry the picture of the one before it.
        world->mplayerHeader.clear();
        world->mplayerHeader.mapNameKey = String(name.c_str());
        if (minimap) {
            Image32 picture(Point(64, 64));
            picture.rect(Rect(0, 0, 64, 64), Color(200, 40, 40, 255), true, nullptr);
            world->mplayerHeader.minimapImage = makeRef<ImageZAR>();
            ASSERT_TRUE(world->mplayerHeader.minimapImage->encode(picture, false));
        }
        // A failed ASSERT here leaves this helper alone; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(world->save(String(relative.c_str()), nullptr, nullptr, nullptr)) << relative;
    }
    // The parent row is told by its path and not by its label. The cast needs the list to hold
    // nothing but WLoaderItem rows.
    static std::vector<std::string> labels(WLoadMissionScreen& screen) {
        std::vector<std::string> out;
        for (WListItem* item : screen.list->items()) {
            auto* row = static_cast<WLoaderItem*>(item);
            out.push_back(row->path == ".." ? std::string("..") : std::string(row->itemText().c_str()));
        }
        return out;
    }
    // Joins the lines with nothing between them and leaves the colour tags in, so expected texts
    // contain marks such as "<Cg>".
    static std::string infoText(WLoadMissionScreen& screen) {
        std::string text;
        for (const MarkupLine& line : screen.info->markup().lines()) text += line.text.c_str();
        return text;
    }
    // The index moves before the row's callback runs, so a handler that asks the list for its
    // selection finds the new row.
    void select(WLoadMissionScreen& screen, std::int32_t index) {
        screen.list->selectIndex(index, false);
        screen.list->itemAt(index)->onSelect.invoke(nullptr);
        flush();
    }

    // Members are destroyed in reverse order: the world goes before the folder its files were
    // written to.
    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
};

// The sort compares upper-cased text: in "BA" against "B_MISSION", 'A' (65) comes before '_' (95).
// Lower-cased, '_' (95) would come before 'a' (97) and the two rows would swap.
TEST_F(MissionBrowserTest, listsFoldersInListingOrderThenMissionsByUpperCasedPathWithoutAParentAtTheTop) {
    std::filesystem::create_directories(drive.path() / "missions/beta");
    std::filesystem::create_directories(drive.path() / "missions/alpha.v2");
    writeMission("missions/b_mission.mis", "b", false);
    writeMission("missions/BA.MIS", "ba", false);
    writeMission("missions/a.mis", "a", false);
    drive.write("missions/x.mis.bak", "old");
    drive.write("missions/notes.txt", "notes");
    auto* screen = new WLoadMissionScreen(&manager, String("missions/"));
    EXPECT_EQ(labels(*screen), (std::vector<std::string>{"alpha", "beta", "a", "BA", "b_mission"}))
        << "'_' sorts after the letters; a folder's label stops at its last dot";
    // The first row is selected on opening, and here it is a folder; the info text gives its full
    // name while the row is labelled "alpha".
    EXPECT_TRUE(screen->folderSelected);
    EXPECT_EQ(infoText(*screen), "<Cg>Folder:<Cy> alpha.v2");
    // On a folder row the load action opens the folder. This one is empty, so the parent row is
    // left alone in the list.
    screen->onLoad(nullptr);
    EXPECT_STREQ(screen->folder.c_str(), "missions/alpha.v2") << "opened under its full name";
    EXPECT_EQ(labels(*screen), (std::vector<std::string>{".."}));
}

TEST_F(MissionBrowserTest, opensOnTheGivenMissionsFolderWithItsFilePreselectedAndClimbsBackUp) {
    std::filesystem::create_directories(drive.path() / "missions/sub");
    writeMission("missions/sub/first.mis", "first", false);
    writeMission("missions/sub/Second.mis", "second", false);
    // The asked name differs from the file's in case. The parent row takes index 0 and "first"
    // index 1, so the match is index 2, and path takes the spelling on the disk.
    auto* screen = new WLoadMissionScreen(&manager, String("missions/sub/SECOND.mis"));
    EXPECT_EQ(labels(*screen), (std::vector<std::string>{"..", "first", "Second"}));
    EXPECT_EQ(screen->list->getSelectedIndex(), 2) << "case ignored";
    EXPECT_STREQ(screen->path.c_str(), "missions/sub/Second.mis");
    EXPECT_TRUE(screen->onKeyPress(WLoadMissionScreen::kEnterKey, 13, 0));
    EXPECT_EQ(screen->result(), WLoadMissionScreen::kResultOk);

    // A new browser is needed, as the first has already closed with its result.
    auto* again = new WLoadMissionScreen(&manager, String("missions/sub/first.mis"));
    select(*again, 0);
    again->onLoad(nullptr);
    // Climbing cuts the last part of "missions/sub"; at the top the parent row is gone and "sub"
    // is an ordinary row.
    EXPECT_STREQ(again->folder.c_str(), "missions");
    EXPECT_EQ(labels(*again), (std::vector<std::string>{"sub"}));
}

TEST_F(MissionBrowserTest, aMissionShowsItsMinimapAndFactsAndAnUnreadableOneKeepsThemWithLoadDisabled) {
    writeMission("missions/a.mis", "Alpha", true);
    writeMission("missions/b.mis", "Bravo", false);
    drive.write("missions/c.mis", "not a mission");
    auto* screen = new WLoadMissionScreen(&manager, String("missions/a.mis"));
    // The next line dereferences the preview, so a missing one has to stop the test here.
    ASSERT_TRUE(screen->preview);
    // The 64 x 64 minimap comes out at the preview's own size, which is why the fixture needs the
    // filters.
    EXPECT_EQ(screen->preview->size(), Point(280, 165));
    EXPECT_NE(infoText(*screen).find("Name:<C-> Alpha"), std::string::npos) << infoText(*screen);
    EXPECT_TRUE(screen->loadButton->isEnabled());

    select(*screen, 1);
    EXPECT_FALSE(screen->preview) << "no minimap clears the picture";
    EXPECT_NE(infoText(*screen).find("Bravo"), std::string::npos);
    // Row 2 cannot be read, so the facts and path are still those of row 1. The disabled button
    // keeps the highlighted row from being loaded under the other mission's path.
    select(*screen, 2);
    EXPECT_NE(infoText(*screen).find("Bravo"), std::string::npos) << "the previous facts stay";
    EXPECT_FALSE(screen->loadButton->isEnabled());
    EXPECT_STREQ(screen->path.c_str(), "missions/b.mis");
}

}  // namespace
