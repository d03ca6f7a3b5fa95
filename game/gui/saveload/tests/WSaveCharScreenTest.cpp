// The character save screen over a temporary "user/char" folder and the
// starter data's ready-made characters: its rows in both modes, saving in
// place, a failed write keeping the old file, and no character left behind
// by browsing.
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
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/saveload/SaveScreenDialogs.h"
#include "game/gui/saveload/WLoadMissionScreen.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/saveload/tests/ScriptedDialogs.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

// The scripted dialogs are a base class, so they are in place before a test opens a screen and
// outlive the windows that the destructor's body deletes. Tests set typedName and answerYes and
// read back questions and errors directly.
class CharacterScreenTest : public controltest::ControlTest, protected saveloadtest::ScriptedDialogs {
protected:
    CharacterScreenTest() {
        manager.setSize(Point(800, 600));
        // Two folders, parted by ';': the ready-made character is found in the starter data, while
        // the files the screen writes are looked for in the temporary drive, which comes first.
        fileManager().setSearchPath(String((drive.path().string() + ";" + QEL_STARTER_DATA).c_str()));
        files.set("gui/back/saveload.zar", widgettest::solidZar(Point(800, 600), Color(10, 20, 10, 255)));
        // Comes before a test loads a character, since loading has to create entities of the
        // registered classes.
        registerEntityClasses();
        // The folder has to exist even when empty: directory_iterator in folderFiles throws on a
        // missing one.
        std::filesystem::create_directories(drive.path() / "user/char");
        Language::resetForTests();
        // The text equals its key, so a recorded error can be compared with the key itself.
        Language::interfaceTexts.insert(String("saveFile_fail"), String("saveFile_fail"));
        // The placeholder lets a test see which name was put into the question, as in "replace
        // b?".
        Language::interfaceTexts.insert(String("saveLoad_confirmOverwrite"), String("replace <name>?"));
    }
    // Windows are deleted while the world, the texts and the dialogs they may still use are alive.
    ~CharacterScreenTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Language::resetForTests();
    }

    EntityHandle readyMade() { return loadCharacterFile(String("entities/mplayer/mp_hm04.chr"), 0); }
    // copy_file without options throws when the target exists, so a name can be copied once per
    // folder.
    void copyReadyMade(const std::string& name) {
        std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / "entities/mplayer/mp_hm04.chr",
                                   drive.path() / "user/char" / name);
    }
    static std::vector<std::string> labels(WSaveCharScreen& screen) {
        std::vector<std::string> out;
        for (WListItem* item : screen.list->items())
            out.emplace_back(static_cast<WLoaderItem*>(item)->itemText().c_str());
        return out;
    }
    // A directory is iterated in no promised order; sorting makes the result comparable with a
    // written list.
    std::vector<std::string> folderFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(drive.path() / "user/char"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Counts the handles that still resolve to an actor, so a stale handle in the collected list
    // adds nothing.
    std::int32_t liveActors() {
        EntityHandleList all;
        world->collectAllEntities(all);
        std::int32_t count = 0;
        for (EntityHandle h : all)
            if (Entity* e = liveEntity(h); e != nullptr && e->isActor()) ++count;
        return count;
    }

    // Declared before the world, so the folder is removed after the world is gone.
    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
};

// The custom name "Hale.Jr" is cut at its dot, so both the row and the name offered for saving
// read "Hale".
TEST_F(CharacterScreenTest, saveModeWithNoFilesShowsOnlyTheCharacterRowAndDotsEndTheLabel) {
    const EntityHandle hale = readyMade();
    // The next line dereferences the entity, so a failed load must end the test.
    ASSERT_NE(liveEntity(hale), nullptr);
    liveEntity(hale)->setCustomName(String("Hale.Jr"));
    auto* screen = new WSaveCharScreen(&manager, hale, true);
    EXPECT_EQ(labels(*screen), (std::vector<std::string>{"Hale"}));
    // The one row stands for the character and has no file behind it: there is something to save
    // but nothing to delete.
    EXPECT_FALSE(screen->deleteButton->isEnabled());
    EXPECT_TRUE(screen->actionButton->isEnabled());
    typedName = "Hale";
    screen->onAction(nullptr);
    EXPECT_EQ(startTexts, (std::vector<std::string>{"Hale"})) << "the label is offered";
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"Hale.chr"}));
    EXPECT_EQ(screen->result(), WSaveCharScreen::kResultOk);
}

// Enter closes with the ok result although the action button is disabled, so a caller has to check
// for an empty path before using it.
TEST_F(CharacterScreenTest, editModeOnAnEmptyFolderClosesOnEnterWithAnEmptyPath) {
    auto* screen = new WSaveCharScreen(&manager, EntityHandle(), false);
    EXPECT_TRUE(screen->list->items().empty());
    EXPECT_FALSE(screen->actionButton->isEnabled());
    EXPECT_TRUE(screen->onKeyPress(WSaveCharScreen::kEnterKey, 13, 0));
    EXPECT_EQ(screen->result(), WSaveCharScreen::kResultOk);
    EXPECT_TRUE(screen->path.empty());
}

TEST_F(CharacterScreenTest, savingUnderAnExistingNameAsksAndWritesInPlaceTouchingNoOtherFile) {
    copyReadyMade("a.chr");
    copyReadyMade("b.chr");
    // Known bytes replace the copy, so a later difference proves that the file was written.
    drive.write("user/char/b.chr", "old bytes");
    const std::string a = drive.read("user/char/a.chr");
    auto* screen = new WSaveCharScreen(&manager, readyMade(), true);
    typedName = "b";
    screen->onAction(nullptr);
    EXPECT_EQ(questions, (std::vector<std::string>{"replace b?"}));
    // The exact listing also shows that no temporary file stays behind.
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"a.chr", "b.chr"}));
    EXPECT_NE(drive.read("user/char/b.chr"), "old bytes");
    EXPECT_EQ(drive.read("user/char/a.chr"), a);
}

// A new name must remove the selected row's file, while a name that differs in case alone means
// that same file. Typing "HALE" over hale.chr leaves hale.chr with new contents; removing the
// "old" file after the write would lose the save.
TEST_F(CharacterScreenTest, savingOverASelectedRowLeavesExactlyTheNewFile) {
    struct Case {
        const char* typed;
        const char* remaining;
    };
    const Case cases[] = {{"other", "other.chr"}, {"hale", "hale.chr"}, {"HALE", "hale.chr"}, {"Hale", "hale.chr"}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(drive.path() / "user/char");
        std::filesystem::create_directories(drive.path() / "user/char");
        drive.write("user/char/hale.chr", "old bytes");
        auto* screen = new WSaveCharScreen(&manager, readyMade(), true);
        // Row 0 is the character being saved, so the folder's single file is row 1.
        screen->list->selectIndex(1, false);
        screen->onSelection(nullptr);
        typedName = c.typed;
        screen->onAction(nullptr);
        EXPECT_EQ(screen->result(), WSaveCharScreen::kResultOk) << c.typed;
        EXPECT_EQ(folderFiles(), (std::vector<std::string>{c.remaining})) << c.typed;
        EXPECT_NE(drive.read("user/char/" + std::string(c.remaining)), "old bytes") << c.typed;
        delete screen;
    }
}

TEST_F(CharacterScreenTest, aFailedWriteKeepsTheOldFileAndStaysOpen) {
    drive.write("user/char/kept.chr", "old bytes");
    // The null entity is no character: the writer refuses it.
    auto* screen = new WSaveCharScreen(&manager, EntityHandle(), true);
    // The name of the existing file is typed and answerYes stays true, so a question about
    // replacing it would not stop the save: what fails is the write.
    typedName = "kept";
    screen->onAction(nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"saveFile_fail"}));
    EXPECT_EQ(drive.read("user/char/kept.chr"), "old bytes");
    // Without the pending delete the screen is still open, so the player can try again.
    EXPECT_FALSE(screen->hasState(WWindow::kDeletePending));
}

TEST_F(CharacterScreenTest, browsingTenRowsLeavesNoCharacterOfTheirsInTheWorld) {
    for (int i = 0; i < 10; ++i) copyReadyMade("c" + std::to_string(i) + ".chr");
    // Counted before the screen opens, so characters already in the world do not disturb the
    // comparison.
    const std::int32_t before = liveActors();
    auto* screen = new WSaveCharScreen(&manager, EntityHandle(), false);
    // Edit mode has no row for a current character, so ten files make exactly ten rows.
    ASSERT_EQ(screen->list->items().size(), 10u);
    for (std::int32_t i = 0; i < 10; ++i) {
        screen->list->selectIndex(i, false);
        screen->onSelection(nullptr);
    }
    std::string shown;
    for (const MarkupLine& line : screen->info->markup().lines()) shown += line.text.c_str();
    EXPECT_NE(shown.find("Name:"), std::string::npos) << "each row's character was read for its name";
    // Entities marked for deletion are flushed before the count, as the test is about characters
    // that would stay for good.
    world->flushDeletedEntities();
    EXPECT_EQ(liveActors(), before);
    EXPECT_STREQ(screen->path.c_str(), "user/char/c9.chr");
}

}  // namespace
