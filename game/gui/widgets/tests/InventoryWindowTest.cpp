// The inventory row editor over templates the tests write into a data folder
// of their own: what "add" and "Dir" take from a template, deleting and
// recounting entries, and that no entity made for an add stays in the World.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WListBox.h"
#include "engine/status/Status.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/unusable/Scenary.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WInventoryWindow.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDir.h"

namespace {

using toolbartest::text;

InventoryListEntry entryOf(const char* path, std::int32_t count, std::int32_t nonLootable) {
    return InventoryListEntry{String(path), count, nonLootable};
}

/// An item class of the tests whose template carries its non-lootable
/// count, which the game's item templates never do.
class CountedTestItem : public Collectable {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new CountedTestItem(), *this, registered); }
        String getClassName() override { return String("CountedTestItem"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // One object serves the whole process. The registry is handed its address, so it has to
    // outlive each single test.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // The base class describes its own fields first, then one more carries nlCount. Without it the
    // value set in writeItem() would not reach the template, and the 5 expected of a "20, 5" stack
    // could not come back.
    void describeFields(EntityStream& s) override {
        Collectable::describeFields(s);
        s.transferInt("TestNonLootable", nlCount.edit(), 0, KindInt, 0);
    }
};

/// A status whose user cancels after the given number of files.
class CancellingStatus : public Status {
public:
    explicit CancellingStatus(int allowed) : allowed_(allowed) {}
    void setProgress(std::int32_t done, std::int32_t) override { done_ = done; }
    // The answer depends on the last progress reported. With 2 allowed, a run goes on at 0 and 1
    // done and stops at 2; with 0 allowed it is cancelled from the start.
    bool isCancelled() override { return done_ >= allowed_; }

private:
    int allowed_;
    std::int32_t done_ = 0;
};

class InventoryWindowTest : public toolbartest::ToolbarTest {
protected:
    InventoryWindowTest() {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data.path().c_str()));
        registerEntityClasses();
        // The class registry outlasts a test, so the test class is added just once, by whichever
        // test comes first. The name table is built after that, so that it covers this class too.
        if (findEntityClassIndex(CountedTestItem::type().getClassName()) < 0) {
            registerEntityClass(&CountedTestItem::type());
        }
        buildEntityClassNameTable();
    }
    ~InventoryWindowTest() override { fileManager().resetForTests(); }

    /// Writes a collectable stack's template under the data folder.
    void writeItem(const std::string& path, std::int32_t count, std::int32_t nonLootable) {
        // The entity lives just long enough to be written: writeTemplate() removes it, so it must
        // not be used afterwards.
        auto* item = static_cast<Collectable*>(CountedTestItem::type().create(true));
        item->count = count;
        item->nlCount = nonLootable;
        writeTemplate(path, *item);
    }
    void writeScenery(const std::string& path) { writeTemplate(path, *Scenary::classType().create(true)); }
    void writeTemplate(const std::string& path, Entity& entity) {
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        // A failed ASSERT returns from this helper alone; the calling test runs on without its
        // template.
        ASSERT_TRUE(writeEntityFile(out, entity.getHandle()));
        data.write(path, std::string(file->text().c_str(), file->text().length()));
        // Removal takes full effect at the flush. Doing both here keeps the entities made for
        // templates out of the counts that the tests take afterwards.
        entity.remove();
        world->flushDeletedEntities();
    }
    WInventoryWindow* makeWindow(const std::vector<InventoryListEntry>& entries) {
        return new WInventoryWindow(&manager, Point(10, 10), 300, entries, recorder.callback());
    }
    /// The entries' paths in order, one string.
    static std::string pathsOf(const WInventoryWindow& window) {
        // Each path is followed by a space, the last one too, so the expected strings end in a
        // space.
        std::string all;
        for (const InventoryListEntry& entry : window.entries()) all += text(entry.path) + " ";
        return all;
    }
    /// The list's texts in order, one string.
    static std::string listTexts(WInventoryWindow& window) {
        std::string all;
        for (WListItem* item : window.listBox()->items()) all += text(static_cast<WStdItem*>(item)->itemText()) + " ";
        return all;
    }
    /// The browser's item of that name, as the event its click or double click sends.
    static WindowEvent itemEvent(WFolderBrowserDialog& dialog, const char* name) {
        // The event's source is the list item itself, which lets a test call the dialog's handlers
        // directly. A name that is not listed records a failure and yields an event without a
        // source, so the test is marked as failed but goes on.
        for (WListItem* item : dialog.listBox()->items()) {
            if (static_cast<WStdItem*>(item)->itemText() == name) return WindowEvent(item);
        }
        ADD_FAILURE() << name << " is not listed";
        return WindowEvent(nullptr);
    }

    testsupport::TempDir data;
    worldtest::ScopedWorld world;
};

TEST_F(InventoryWindowTest, addingATemplateTakesItsCountsAndLeavesNoEntityBehind) {
    writeItem("entities/test/stack.ent", 20, 5);
    writeScenery("entities/test/rock.ent");
    WInventoryWindow* window = makeWindow({});
    const std::int32_t entitiesBefore = world->countEntities();

    // The window is not reset between the cases, so "after" is the whole list as it stands once
    // that case and those before it have run.
    struct AddCase {
        const char* path;
        std::vector<InventoryListEntry> after;
        std::size_t notices;
    };
    // Scenery is no collectable and the missing file cannot be read: neither adds an entry nor
    // sends a notice, yet addTemplate() still returns true. Adding the same stack twice makes two
    // entries; their counts are not merged into one of 40.
    const AddCase cases[] = {
        {"entities/test/rock.ent", {}, 0},
        {"entities/test/missing.ent", {}, 0},
        {"entities/test/stack.ent", {entryOf("entities/test/stack.ent", 20, 5)}, 1},
        {"entities/test/stack.ent",
         {entryOf("entities/test/stack.ent", 20, 5), entryOf("entities/test/stack.ent", 20, 5)},
         1},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(window->addTemplate(String(c.path))) << "a folder run goes on";
        flush();
        EXPECT_EQ(window->entries(), c.after);
        EXPECT_EQ(recorder.events.size(), c.notices);
        // Cleared so that the number of notices is counted for each case alone.
        recorder.events.clear();
        // The entity made to read the template may still be waiting for its deletion, so the flush
        // has to come before the count.
        world->flushDeletedEntities();
        EXPECT_EQ(world->countEntities(), entitiesBefore);
    }
}

TEST_F(InventoryWindowTest, aDoubleClickedTemplateIsAddedAndSelected) {
    writeItem("entities/test/stack.ent", 20, 5);
    WInventoryWindow* window = makeWindow({entryOf("entities/old.ent", 1, 0)});
    then([&] {
        auto* dialog = top<WFolderBrowserDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->text()), "choose entity");
        EXPECT_EQ(text(dialog->currentFolder()), "entities/");
        EXPECT_NE(dialog->dirButton(), nullptr);
        // The event for "stack" has to be built after enterFolder(), because the file appears in
        // the list only once the folder "test" is the one shown.
        WindowEvent folder = itemEvent(*dialog, "test");
        dialog->enterFolder(&folder);
        WindowEvent file = itemEvent(*dialog, "stack");
        dialog->pickFileAndClose(&file);
    });
    click(window->addButton());
    flush();
    EXPECT_EQ(window->entries(), (std::vector<InventoryListEntry>{entryOf("entities/old.ent", 1, 0),
                                                                  entryOf("entities/test/stack.ent", 20, 5)}));
    EXPECT_EQ(listTexts(*window), "entities/old.ent entities/test/stack.ent ");
    // The new entry goes to the end of the list while index 0 is selected, which here is the old
    // entry.
    EXPECT_EQ(window->listBox()->getSelectedIndex(), 0);
    ASSERT_EQ(recorder.events.size(), 1u);
}

TEST_F(InventoryWindowTest, dirAddsTheFoldersCollectableTemplatesInListingOrder) {
    // Written out of alphabetical order, so that the order of the result comes from the listing
    // and not from the order of creation. The scenery and the template one folder deeper are there
    // to be left out.
    writeItem("entities/dir/cherry.ent", 1, 0);
    writeItem("entities/dir/Apple.ent", 2, 0);
    writeScenery("entities/dir/rock.ent");
    writeItem("entities/dir/banana.ent", 3, 1);
    writeItem("entities/dir/deeper/fig.ent", 4, 0);
    WInventoryWindow* window = makeWindow({});
    const std::int32_t entitiesBefore = world->countEntities();
    then([&] {
        auto* dialog = top<WFolderBrowserDialog>();
        ASSERT_NE(dialog, nullptr);
        WindowEvent folder = itemEvent(*dialog, "dir");
        dialog->enterFolder(&folder);
        WindowEvent file = itemEvent(*dialog, "cherry");
        // This pick keeps the dialog open and gives it the result that the Dir button needs. The
        // file stands for its folder here: cherry is not added a second time for having been
        // clicked.
        dialog->pickFile(&file);
        click(dialog->dirButton());
    });
    click(window->addButton());
    flush();
    EXPECT_EQ(window->entries(), (std::vector<InventoryListEntry>{entryOf("entities/dir/Apple.ent", 2, 0),
                                                                  entryOf("entities/dir/banana.ent", 3, 1),
                                                                  entryOf("entities/dir/cherry.ent", 1, 0)}));
    // One notice for each template added, not one for the whole folder.
    EXPECT_EQ(recorder.events.size(), 3u);
    world->flushDeletedEntities();
    EXPECT_EQ(world->countEntities(), entitiesBefore);
}

TEST_F(InventoryWindowTest, aCancelledFolderRunKeepsWhatItAdded) {
    for (const char* name : {"a", "b", "c"}) writeItem(std::string("entities/run/") + name + ".ent", 1, 0);
    WInventoryWindow* window = makeWindow({});
    CancellingStatus status(2);
    // The folder is given without a closing slash, and the entries still get one between folder
    // and name. The run stops when 2 files are reported done, so c.ent is not added, and the two
    // entries already made are kept, not taken back.
    window->addFolder(String("entities/run"), status);
    EXPECT_EQ(pathsOf(*window), "entities/run/a.ent entities/run/b.ent ");
}

TEST_F(InventoryWindowTest, deletingTheThirdOfFiveLeavesFourWithTheFirstSelected) {
    WInventoryWindow* window = makeWindow({entryOf("a.ent", 1, 0), entryOf("b.ent", 2, 0), entryOf("c.ent", 3, 1),
                                           entryOf("d.ent", 4, 0), entryOf("e.ent", 5, 0)});
    // Index 2 is c.ent with 3 and 1. The boxes showing these numbers proves that the click
    // selected the entry which the delete button will act on.
    click(window->listBox()->itemAt(2));
    flush();
    EXPECT_EQ(window->countBox()->getValue(), 3);
    EXPECT_EQ(window->nonLootableCountBox()->getValue(), 1);
    click(window->deleteButton());
    flush();
    EXPECT_EQ(pathsOf(*window), "a.ent b.ent d.ent e.ent ");
    EXPECT_EQ(listTexts(*window), "a.ent b.ent d.ent e.ent ");
    // Deleting moves the selection to the first entry and not to the neighbour d.ent, and the
    // boxes follow it: they now show the 1 and 0 of a.ent.
    EXPECT_EQ(window->listBox()->getSelectedIndex(), 0);
    EXPECT_EQ(window->countBox()->getValue(), 1);
    EXPECT_EQ(window->nonLootableCountBox()->getValue(), 0);
    // Selecting an entry and refilling the boxes send nothing, so the one event comes from the
    // deletion, with the inventory window as its source.
    ASSERT_NE(recorder.only<WindowEvent>(), nullptr);
    EXPECT_EQ(recorder.only<WindowEvent>()->window, window);
}

TEST_F(InventoryWindowTest, recountingTheSecondEntryChangesOnlyIt) {
    WInventoryWindow* window = makeWindow({entryOf("a.ent", 1, 0), entryOf("b.ent", 2, 0), entryOf("c.ent", 3, 0)});
    click(window->listBox()->itemAt(1));
    flush();
    // The typed number replaces the old one, giving 42 and not 242. The selection has to survive
    // this change, as the second box then writes to the same entry. The negative -3 is stored as
    // typed, without being raised to 0.
    type(window->countBox(), "42");
    flush();
    type(window->nonLootableCountBox(), "-3");
    flush();
    EXPECT_EQ(window->entries(), (std::vector<InventoryListEntry>{entryOf("a.ent", 1, 0), entryOf("b.ent", 42, -3),
                                                                  entryOf("c.ent", 3, 0)}));
    EXPECT_EQ(recorder.events.size(), 2u) << "one notice per box";
    EXPECT_EQ(listTexts(*window), "a.ent b.ent c.ent ");
    EXPECT_EQ(window->listBox()->getSelectedIndex(), 1);
}

TEST_F(InventoryWindowTest, anEmptyListKeepsTheBoxesNumbersAndSendsNothing) {
    WInventoryWindow* window = makeWindow({entryOf("a.ent", 7, 3)});
    // Replacing the entries from code sends no notice, and with nothing left to show the boxes
    // keep the 7 and 3 of the entry that is gone.
    window->setEntries({});
    EXPECT_EQ(listTexts(*window), "");
    EXPECT_EQ(window->countBox()->getValue(), 7);
    EXPECT_EQ(window->nonLootableCountBox()->getValue(), 3);
    // With no entry selected, neither the typed number nor the delete button has anything to act
    // on: the list stays empty and no event is sent.
    type(window->countBox(), "9");
    click(window->deleteButton());
    flush();
    EXPECT_TRUE(window->entries().empty());
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(InventoryWindowTest, theNonLootableBoxWarnsAboutHumanControlledActors) {
    WInventoryWindow* window = makeWindow({});
    WIntBox* box = window->nonLootableCountBox();
    EXPECT_EQ(text(box->helpText), "Warning: set this to 0 for human controlled actors");
    // The centre is worked out in screen coordinates, and the search starts at the window manager.
    // Finding the box itself means that no other window lies over it at that point and that it has
    // no child there that would take the hover.
    const Point middle(box->screenOrigin().x + box->width() / 2, box->screenOrigin().y + box->height() / 2);
    EXPECT_EQ(manager.deepestChildAt(middle), box) << "the hover, and so the tool tip, finds the box";
}

}  // namespace
