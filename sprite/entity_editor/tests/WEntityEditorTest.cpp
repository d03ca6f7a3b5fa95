// The entity editor's files: opening from the list and the dialog, New,
// saving templates and characters, and what bad files and null entities do.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "common/WQELButton.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Image.h"
#include "engine/window/MouseEvent.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/gui/character/WCharacter.h"
#include "sprite/WSpriteBox.h"
#include "sprite/entity_editor/WTypeSelector.h"
#include "sprite/entity_editor/tests/EntityEditorFixture.h"

namespace entityeditortest {
namespace {

const char* const kPistol = "entities/items/weapons/pistol.ent";

/// The file dialog a person sees: the topmost visible one in the window tree.
WFileDialog* shownFileDialogBelow(WWindow& window) {
    // Children are walked from the last to the first because later ones lie on top, so the first
    // match is the one in front. A hidden child is skipped with everything below it, and a dialog
    // is returned before its own children are searched. Null means that no visible file dialog is
    // open.
    for (WWindow* child = window.lastChild(); child != nullptr; child = child->previous()) {
        if (!child->isVisible()) continue;
        if (auto* dialog = dynamic_cast<WFileDialog*>(child)) return dialog;
        if (WFileDialog* below = shownFileDialogBelow(*child)) return below;
    }
    return nullptr;
}

// Adds what the file tests need on top of the shared editor fixture: finding the open dialog,
// filling a folder of templates, reading the list's rows and clicking them with the pointer.
class EntityEditorFilesTest : public EntityEditorTest {
protected:
    WFileDialog* shownFileDialog() { return shownFileDialogBelow(manager); }
    /// Copies starter templates into /c:/work and lists that folder.
    void listCopies(const std::vector<std::string>& names) {
        // The names are bare weapon names: "knife" copies entities/items/weapons/knife.ent to
        // work/knife.ent on the test drive.
        for (const std::string& name : names)
            drive.write("work/" + name + ".ent", starterBytes("entities/items/weapons/" + name + ".ent"));
        // Setting the folder alone leaves the old rows standing, so the refresh has to follow it.
        editor->listFolder = "/c:/work";
        editor->refreshFileList();
    }
    // The names come in row order, so a name's position in the result is the index that clickRow()
    // takes.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (WListItem* item : editor->fileList()->items())
            names.push_back(plain(dynamic_cast<WStdItem*>(item)->itemText()));
        return names;
    }
    /// Clicks the listed row at the index, as the user does.
    void clickRow(std::int32_t index) {
        WListItem* row = editor->fileList()->itemAt(index);
        ASSERT_NE(row, nullptr);
        // The wheel is turned over the list's centre, which stays put while the rows scroll, so it
        // is measured once. The row's own position has to be read again on each turn.
        const Point wheelAt = guidrive::centreOnScreen(*editor->fileList());
        // The click is the loop's condition: it fails while the row is out of reach, and the first
        // one that lands ends the loop. A row below the centre turns the wheel by -1, one above it
        // by 1. After 40 turns the helper gives up, so a row that never comes into reach fails the
        // test instead of hanging it.
        for (int turns = 0; !driver.click(*row); ++turns) {
            ASSERT_LT(turns, 40) << "the row cannot be brought under the pointer";
            driver.turnWheel(wheelAt, row->screenOrigin().y > wheelAt.y ? -1 : 1);
            // The queued wheel event has to be handled before the next try, or the row would still
            // be at its old position.
            while (eventManager()._flushEvents()) {
            }
        }
        // The click itself is only queued at this point. Draining the queue lets the list react
        // before the caller checks what was opened.
        while (eventManager()._flushEvents()) {
        }
    }
};

// Also pins down the default paths. A fresh editor has a folder but no file name, and New keeps
// the folder of the last path while dropping its name: "/c:/things/old.ent" becomes
// "/c:/things/.ent".
TEST_F(EntityEditorFilesTest, theWorldStaysInEditorModeAfterConstructionAndNew) {
    EXPECT_NE(theWorld->editorOpen, 0) << "after construction";
    EXPECT_EQ(plain(editor->entityPath), "entities/.ent");
    EXPECT_EQ(editor->currentEntity(), nullptr);
    EXPECT_TRUE(rowLabels().empty());

    editor->entityPath = "/c:/things/old.ent";
    std::string firstClass;
    // The answer is queued before newEntity() is called, because that call returns only after its
    // type dialog has been dealt with.
    then([&] {
        auto* dialog = guidrive::findWindow<WTypeSelector>(*manager.root());
        ASSERT_NE(dialog, nullptr) << "the type dialog shows";
        EXPECT_EQ(plain(dialog->titleText()->text()), "Select Type");
        EXPECT_TRUE(driver.click("Ok")) << "its Ok lies under another window";
    });
    editor->newEntity();
    ASSERT_NE(editor->currentEntity(), nullptr) << "the first placeable class";
    EXPECT_NE(theWorld->editorOpen, 0) << "after New's recreate";
    EXPECT_EQ(plain(editor->entityPath), "/c:/things/.ent");
    EXPECT_FALSE(rowLabels().empty());
    // No such file: the first Save asks for a name.
    cancelFileDialog();
    EXPECT_FALSE(editor->save(false));
    // The whole list is compared, so a second dialog or one with another title would fail here.
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"Save As"});
}

TEST_F(EntityEditorFilesTest, aSavedTemplateKeepsEveryFieldButItsTemplatePath) {
    drive.write("work/p.ent", starterBytes(kPistol));
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/p.ent")));
    // Gives the template path a value before saving, so that finding it empty after the reload
    // shows that the save dropped it.
    editor->currentEntity()->entPath = String(kPistol);
    std::vector<ToolBarParam> before;
    editor->currentEntity()->describe(before, false);
    // The snapshot above was taken before the rename and still holds the old name. The row's index
    // is kept so that the loop below can expect the new text in that one field.
    const auto renamedRow = static_cast<std::size_t>(rowOf("Display Name"));
    changeText("Display Name", "Renamed");
    // The star after the path marks unsaved changes. It has to go again once the save succeeds.
    EXPECT_EQ(plain(editor->pathText()->text()), "/c:/work/p.ent*");
    ASSERT_TRUE(editor->save(false));
    EXPECT_EQ(plain(editor->pathText()->text()), "/c:/work/p.ent");
    EXPECT_FALSE(editor->undoManager.isDirty());

    // Opening the file again replaces the entity in memory, so the fields compared below come from
    // what was written to disk.
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/p.ent")));
    std::vector<ToolBarParam> after;
    editor->currentEntity()->describe(after, false);
    ASSERT_EQ(after.size(), before.size());
    // Fields are paired by position, which is why the sizes are asserted first. The template path
    // must be empty, the renamed row must hold its new text, and "gsid" is left out of the
    // comparison. All other fields must match in both text and value.
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(plain(after[i].label));
        if (after[i].label == "EntPath") {
            EXPECT_TRUE(after[i].text.empty()) << "a saved template carries no template path";
        } else if (i == renamedRow) {
            EXPECT_EQ(plain(after[i].text), "Renamed");
        } else if (after[i].label != "gsid") {
            EXPECT_EQ(plain(after[i].text), plain(before[i].text)) << after[i].type;
            // The value is compared as four raw bytes, so the check does not need to know which
            // type the field holds.
            EXPECT_EQ(std::memcmp(after[i].scalar, before[i].scalar, 4), 0);
        }
    }
}

// Both ways of failing are tried, a file that cannot be read as an entity and a path with no file.
// Neither may disturb the entity, its rows or its path.
TEST_F(EntityEditorFilesTest, aFileWithoutAnEntityKeepsTheCurrentEntityAndItsRows) {
    drive.write("work/p.ent", starterBytes(kPistol));
    drive.write("work/junk.ent", "<entity> but nothing after it");
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/p.ent")));
    // The handle is kept, not just the fact that an entity exists, so replacing the entity by an
    // equal one would also be noticed.
    const EntityHandle kept = editor->entity;
    const std::vector<std::string> rows = rowLabels();
    // Each failure shows a message box, and its answer must be queued before the call that brings
    // it up.
    pressButton(1);
    EXPECT_FALSE(editor->openTemplate(String("/c:/work/junk.ent")));
    pressButton(1);
    EXPECT_FALSE(editor->openTemplate(String("/c:/work/missing.ent")));
    EXPECT_EQ(boxTexts, (std::vector<std::string>{"Failed entity read!", "Could not open file!"}));
    EXPECT_EQ(editor->entity, kept);
    EXPECT_NE(editor->currentEntity(), nullptr);
    EXPECT_EQ(rowLabels(), rows);
    EXPECT_EQ(plain(editor->entityPath), "/c:/work/p.ent");
}

TEST_F(EntityEditorFilesTest, savingTheNullEntityWritesNothingAndSaysSo) {
    // The path names a file, so what stops this save is the missing entity and not a missing name.
    editor->entityPath = "/c:/work/none.ent";
    pressButton(1);
    EXPECT_FALSE(editor->save(true));
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Trying to save null entity"});
    EXPECT_FALSE(drive.exists("work/none.ent"));
    EXPECT_TRUE(warnings.contains("=== printing entities ===")) << "the entity lists go to the log";
    EXPECT_TRUE(warnings.contains("=== printing leaked entities ==="));
}

// Change Dir takes the folder the dialog shows when Open is pressed with no
// file named, one with templates as well as one with none yet.
TEST_F(EntityEditorFilesTest, changeDirTakesTheFolderShownWhenOpenIsPressedWithNoFileNamed) {
    drive.write("work/weapons/knife.ent", starterBytes("entities/items/weapons/knife.ent"));
    // The second folder has no templates at all, so the list must end up empty instead of keeping
    // the rows of the case before.
    std::filesystem::create_directories(drive.path() / "work/empty");
    // The list starts out with the pistol, which is in neither of the two folders, so rows that
    // were not refreshed cannot pass for the right ones.
    listCopies({"pistol"});
    const auto doubleClickRow = [this](const char* name) {
        WFileDialog* dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        WWindow* row = nullptr;
        for (WListItem* item : dialog->listBox()->items())
            if (plain(static_cast<WStdItem*>(item)->itemText()) == name) row = item;
        ASSERT_NE(row, nullptr) << name;
        const Point origin = row->screenOrigin();
        // The double click is handed straight to the window manager, five pixels in from the row's
        // top left corner, so that it falls inside the row.
        MouseDoubleEvent event(origin.x + 5, origin.y + 5, 1, 0, 0);
        manager.evtMouseDouble(&event);
    };
    const auto pressOpen = [this] {
        WFileDialog* dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        // This is the premise of the test: entering the folder must not have put a name into the
        // box, or Open would act on that file.
        EXPECT_TRUE(dialog->nameBox()->text().empty());
        click(dialog->enterButton());
    };
    struct FolderCase {
        const char* folder;
        std::vector<std::string> listed;
    };
    for (const FolderCase& c : {FolderCase{"weapons", {"knife"}}, FolderCase{"empty", {}}}) {
        SCOPED_TRACE(c.folder);
        // Each case starts again from the parent folder, since the case before has moved the
        // editor into a subfolder.
        editor->listFolder = "/c:/work";
        // Two steps are queued in the order a user would take them: enter the folder, then press
        // Open. Both must be in place before Change Dir is clicked.
        then([&] { doubleClickRow(c.folder); });
        then(pressOpen);
        click(editor->changeDirButton());
        while (eventManager()._flushEvents()) {
        }
        EXPECT_EQ(shownFileDialog(), nullptr) << "the dialog took the folder and closed";
        const std::string folder = plain(editor->listFolder);
        // Only the end of the path is compared, whatever the dialog puts before it. For "weapons"
        // that is the last 7 + 5 = 12 characters, "work/weapons", the 5 being the length of
        // "work/".
        EXPECT_EQ(folder.substr(folder.size() - std::strlen(c.folder) - 5), std::string("work/") + c.folder);
        EXPECT_EQ(listed(), c.listed);
    }
}

TEST_F(EntityEditorFilesTest, theListShowsTheEntitiesFoldersAndAClickedFolderListsItsTemplates) {
    // The data's entities/ holds folders only: they are what the list first shows.
    const std::vector<std::string> first = listed();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "characters");
    EXPECT_NE(std::find(first.begin(), first.end(), "items"), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), ".."), first.end()) << "no way up out of entities/";

    const auto clickNamed = [&](const std::string& name) {
        // The rows change with each folder entered, so the names are read anew for every click.
        const std::vector<std::string> names = listed();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        clickRow(static_cast<std::int32_t>(at - names.begin()));
    };
    clickNamed("items");
    clickNamed("weapons");
    EXPECT_EQ(plain(editor->listFolder), "entities/items/weapons");
    const std::vector<std::string> weapons = listed();
    ASSERT_FALSE(weapons.empty());
    // Below the top folder the first row is "..", the way back up.
    EXPECT_EQ(weapons.front(), "..");
    EXPECT_NE(std::find(weapons.begin(), weapons.end(), "pistol"), weapons.end());
    EXPECT_EQ(editor->currentEntity(), nullptr) << "entering a folder opens nothing";

    clickNamed("pistol");
    ASSERT_NE(editor->currentEntity(), nullptr);
    // Opening from the list joins the folder, the row's name and ".ent" into the path.
    EXPECT_EQ(plain(editor->entityPath), kPistol);

    // Each ".." drops the last part of the folder. After two of them the list must equal the first
    // one, again without a "..".
    clickNamed("..");
    EXPECT_EQ(plain(editor->listFolder), "entities/items");
    clickNamed("..");
    EXPECT_EQ(listed(), first);
}

// The preview, drawn to the screen: empty in a fresh editor (it used to show
// a speck where a box without size met), the template's picture once one opens.
TEST_F(EntityEditorFilesTest, thePreviewIsEmptyUntilATemplateOpensAndThenShowsIt) {
    // Draws the screen and counts the pixels in the preview that differ from its background.
    const auto marksInPreview = [&] {
        manager.refresh();
        Image* screen = display->getScreenImage();
        ImageLock lock(*screen);
        const Point origin = editor->spriteBox()->screenOrigin();
        // Three pixels are left out on each side so that the box's edge is not counted. Right and
        // bottom are exclusive: a box 100 wide at x = 10 is read from 13 to 106.
        const Rect inside(origin.x + 3, origin.y + 3, origin.x + editor->spriteBox()->width() - 3,
                          origin.y + editor->spriteBox()->height() - 3);
        // The background colour is taken from the bottom right pixel of the area read, so the
        // count relies on the picture leaving that corner free.
        const Color background = screen->getPixel(Point(inside.right - 1, inside.bottom - 1));
        int marks = 0;
        for (int y = inside.top; y < inside.bottom; ++y)
            for (int x = inside.left; x < inside.right; ++x) marks += screen->getPixel(Point(x, y)) == background ? 0 : 1;
        return marks;
    };
    EXPECT_EQ(editor->currentEntity(), nullptr);
    EXPECT_EQ(marksInPreview(), 0) << "nothing shows before a template opens";

    for (const char* row : {"items", "weapons", "pistol"}) {
        std::vector<std::string> names;
        for (WListItem* item : editor->fileList()->items())
            names.push_back(plain(dynamic_cast<WStdItem*>(item)->itemText()));
        const auto at = std::find(names.begin(), names.end(), row);
        ASSERT_NE(at, names.end()) << row;
        clickRow(static_cast<std::int32_t>(at - names.begin()));
    }
    ASSERT_NE(editor->currentEntity(), nullptr);
    // The limit is set far above a few stray pixels, so a speck cannot pass for the picture.
    EXPECT_GT(marksInPreview(), 100) << "the pistol's picture";
}

// The corner is checked at two screen sizes, since the layout is worked out again on each resize.
TEST_F(EntityEditorFilesTest, theFramesPerSecondBoxInTheCornerLiesUnderNoControl) {
    for (const Point size : {Point(800, 600), Point(1024, 768)}) {
        SCOPED_TRACE(size.x);
        editor->onParentResized(size);
        WWindow* box = nullptr;
        for (WWindow* child = editor->firstChild(); child != nullptr; child = child->next())
            if (dynamic_cast<WFPSBox*>(child) != nullptr) box = child;
        ASSERT_NE(box, nullptr);
        const Rect at = box->rect();
        EXPECT_EQ(at.right, size.x);
        EXPECT_EQ(at.bottom, size.y);
        for (WWindow* child = editor->firstChild(); child != nullptr; child = child->next()) {
            // The box would overlap itself, and hidden children cover nothing, so both are
            // skipped.
            if (child == box || !child->isVisible()) continue;
            EXPECT_TRUE(child->rect().intersected(at).isEmpty())
                << "under " << plain(child->text()) << " at " << child->rect().left << "," << child->rect().top;
        }
    }
}

TEST_F(EntityEditorFilesTest, theFileListOpensClickedRowsAndAsksAboutChangesFirst) {
    listCopies({"knife", "pistol", "rifle"});
    ASSERT_EQ(listed(), (std::vector<std::string>{"knife", "pistol", "rifle"}));
    clickRow(0);
    ASSERT_NE(editor->currentEntity(), nullptr);
    EXPECT_EQ(plain(editor->entityPath), "/c:/work/knife.ent");
    // Each opening gives a new handle, so comparing handles tells a file that was opened again
    // from one that was left alone.
    const EntityHandle knife = editor->entity;

    // Clicking the selected row again opens nothing.
    clickRow(0);
    EXPECT_EQ(editor->entity, knife);

    // Up on the first row asks about the change, saves it on Yes and opens the file again.
    changeText("Display Name", "Sharp");
    pressButton(1);
    // There is no row above the first one, so the selection cannot move, and yet the key opens the
    // file again. The new handle, the saved name and the clean state below show that the save came
    // before the reload.
    driver.pressKey(platform::vk::kUp, 0, true);
    while (eventManager()._flushEvents()) {
    }
    EXPECT_NE(editor->entity, knife);
    EXPECT_EQ(plain(editor->currentEntity()->displayName), "Sharp");
    EXPECT_FALSE(editor->undoManager.isDirty());

    // A nameless entity's save asks for a name; cancelling keeps it and its change.
    changeText("Display Name", "Blunt");
    // With the name taken out of the path, Yes cannot save directly and has to go through the file
    // dialog.
    editor->entityPath = "/c:/work/.ent";
    const EntityHandle current = editor->entity;
    // The answers are used up in the order they are queued: first Yes to the question, then Cancel
    // in the file dialog that follows from it.
    pressButton(1);
    cancelFileDialog();
    clickRow(2);
    EXPECT_EQ(editor->entity, current);
    EXPECT_TRUE(editor->undoManager.isDirty());
    EXPECT_EQ(plain(editor->currentEntity()->displayName), "Blunt");
    EXPECT_EQ(editor->fileList()->getSelected(), nullptr) << "the clicked row does not pass for the file shown";
    // Named in the dialog, it is saved, listed at once, and the clicked file opens.
    editor->fileList()->selectIndex(1, false);
    pressButton(1);
    choosePath("/c:/work/blunt.ent");
    // Row 2 is "rifle" when it is clicked. Saving puts "blunt" in front, which makes "pistol" row
    // 2, so the path below shows that the clicked file is opened and not whatever now stands at
    // that index.
    clickRow(2);
    EXPECT_EQ(plain(editor->entityPath), "/c:/work/rifle.ent");
    EXPECT_TRUE(drive.exists("work/blunt.ent"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"blunt", "knife", "pistol", "rifle"}));
    // One question each for the Up key, the cancelled click and the click that was saved. Clicks
    // made without changes asked nothing.
    EXPECT_EQ(boxTexts, (std::vector<std::string>{"Save Changes?", "Save Changes?", "Save Changes?"}));
}

TEST_F(EntityEditorFilesTest, saveChrWritesBesideAReadyMadeCharacterAndRefusesOthers) {
    drive.write("entities/mplayer/mp_br01.chr", starterBytes("entities/mplayer/mp_br01.chr"));
    choosePath("/c:/entities/mplayer/mp_br01.chr");
    editor->openCharacter();
    ASSERT_NE(editor->currentEntity(), nullptr);
    // Opening a character keeps its folder but no file name, and the case of the path is left
    // open.
    EXPECT_EQ(editor->entityPath.compareNoCase(String("/c:/entities/mplayer/.ent")), 0) << plain(editor->entityPath);
    // The original is removed so that the file found afterwards can only come from
    // saveCharacter().
    std::filesystem::remove(drive.path() / "entities/mplayer/mp_br01.chr");
    editor->saveCharacter();
    ASSERT_TRUE(drive.exists("entities/mplayer/mp_br01.chr"));
    Entity* readBack = liveEntity(loadCharacterFile(String("/c:/entities/mplayer/mp_br01.chr"), 1));
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(plain(readBack->displayName), plain(editor->currentEntity()->displayName));
    EXPECT_EQ(readBack->getLevel(), editor->currentEntity()->getLevel());

    // Open Chr on a modified entity asks first; Cancel keeps it.
    changeText("Display Name", "Changed");
    // The third button is Cancel. No path is queued for a file dialog, because the command must
    // stop at the question.
    pressButton(3);
    editor->openCharacter();
    // The list holds this one text, so the earlier open and save of the character showed no box.
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Save Changes?"});

    drive.write("work/p.ent", starterBytes(kPistol));
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/p.ent")));
    pressButton(1);
    editor->saveCharacter();
    EXPECT_EQ(boxTexts.back(), "this is not a multiplayer entity");
}

TEST_F(EntityEditorFilesTest, aCharacterTemplateKeepsItsLevelAndGetsNoNaturalWeapons) {
    drive.write("work/h.ent", starterBytes("entities/characters/Human.ent"));
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/h.ent")));
    const std::int32_t level = rowOf("Level");
    ASSERT_GE(level, 0);
    // The row is changed on a copy and passed through changeRow(), so the level takes the same way
    // into the entity as an edit in the tool bar.
    ToolBarParam row = editor->toolBar()->params()[static_cast<std::size_t>(level)];
    row.setInt(3);
    changeRow(level, row);
    ASSERT_TRUE(editor->save(false));
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/h.ent")));
    EXPECT_EQ(editor->currentEntity()->getLevel(), 3);
    EntityHandleList carried;
    editor->currentEntity()->collectAttached(carried);
    for (const EntityHandle item : carried) {
        Entity* held = liveEntity(item);
        // A handle in the list may no longer lead to a live entity, and such items are skipped.
        if (held == nullptr) continue;
        EXPECT_EQ(plain(held->className).find("Natural"), std::string::npos) << plain(held->className);
    }
}

// Each command runs a character window, and the test checks both the options it was opened with
// and the effect of its closing button.
TEST_F(EntityEditorFilesTest, theCharacterCommandsRunTheCharacterWindowAndDoneMarksTheEntityChanged) {
    // The flags are the sum of the options the window must show: 1 for creating, 4 for
    // unrestricted, 8 for any race and 32 for raising the level. Cheat Stat/Trait expects 1 + 4 +
    // 8 = 13.
    struct CharacterCommandCase {
        const char* name;
        std::function<void(WEntityEditor&)> command;
        bool done;
        CharacterWindowFlags flags;
    };
    const std::vector<CharacterCommandCase> cases{
        {"Make, cancelled", [](WEntityEditor& e) { e.onMakeCharacter(nullptr); }, false, 9},
        {"Level, done", [](WEntityEditor& e) { e.onLevelCharacter(nullptr); }, true, 32},
        {"Edit Skill/Perk, done", [](WEntityEditor& e) { e.onEditCharacterSkills(nullptr); }, true, 8},
        {"Cheat Stat/Trait, done", [](WEntityEditor& e) { e.onCheatCharacterStats(nullptr); }, true, 13},
        {"Cheat Skill/Perk, cancelled", [](WEntityEditor& e) { e.onCheatCharacterSkills(nullptr); }, false, 12}};
    drive.write("work/h.ent", starterBytes("entities/characters/Human.ent"));
    for (const auto& c : cases) {
        // Opening the template again gives each case an unmodified entity, so the dirty state at
        // the end comes from that case's command alone.
        ASSERT_TRUE(editor->openTemplate(String("/c:/work/h.ent"))) << c.name;
        ASSERT_FALSE(editor->undoManager.isDirty()) << c.name;
        // No set of flags gives -1, so a window that never showed cannot match the expected value.
        int shownFlags = -1;
        then([&] {
            auto* window = guidrive::findWindow<WCharacter>(*manager.root());
            ASSERT_NE(window, nullptr) << c.name << ": the character window shows";
            // The options are read while the window is up, before the click below closes it.
            shownFlags = (window->creating ? 1 : 0) | (window->unrestricted ? 4 : 0) | (window->anyRace ? 8 : 0) |
                         (window->allowLevelRaise ? 32 : 0);
            WWindow* button = c.done ? static_cast<WWindow*>(window->doneButton) : window->cancelButton;
            ASSERT_NE(button, nullptr) << c.name;
            EXPECT_TRUE(driver.click(*button)) << c.name << ": the button lies under another window";
        });
        c.command(*editor);
        EXPECT_EQ(shownFlags, c.flags) << c.name;
        // Nothing is edited in the window, so Done alone marks the entity as changed and Cancel
        // leaves it clean.
        EXPECT_EQ(editor->undoManager.isDirty(), c.done) << c.name;
        editor->undoManager.markClean();
        // Pending window deletions are carried out here, so that the next case's search by type
        // does not come upon this case's window.
        manager.flushDeletes();
    }
}

}  // namespace
}  // namespace entityeditortest
