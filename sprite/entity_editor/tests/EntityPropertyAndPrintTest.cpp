// Property rows with undo and the preview, and the folder print and update.
#include <algorithm>
#include <functional>

#include "common/FileProcessor.h"
#include "engine/file/RamFile.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/image/Image32.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/collectable/Weapon.h"
#include "game/gui/widgets/WInventoryWindow.h"
#include "sprite/WSpriteBox.h"
#include "sprite/entity_editor/WEntityBool.h"
#include "sprite/entity_editor/tests/EntityEditorFixture.h"
#include "sprite/tests/SpritePreviewFixture.h"

namespace entityeditortest {
namespace {

// Opens a copy of a starter template in the editor, so that tests can change rows and take the
// changes back from a known clean state.
class EntityPropertyTest : public EntityEditorTest {
protected:
    // The copy lies on the temporary drive, so the starter file itself is not the one being
    // edited. Pending events are flushed before the checks because a late row event could still
    // record a step; every test may then count on an empty undo history.
    void openCopy(const char* starter) {
        drive.write("work/t.ent", starterBytes(starter));
        ASSERT_TRUE(editor->openTemplate(String("/c:/work/t.ent")));
        // Showing the rows changes nothing: no step, nothing modified.
        while (eventManager()._flushEvents()) {
        }
        ASSERT_EQ(editor->undoManager.stepCount(), 0);
        ASSERT_FALSE(editor->undoManager.isDirty());
    }
};

/// The texts of every drop-list entry below the window.
void collectMenuTexts(WWindow* window, std::vector<std::string>& texts) {
    // Walks the window tree depth first and adds an entry's text before those of its own children.
    // The window passed in is not tested itself, only what lies below it.
    for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
        if (auto* entry = dynamic_cast<WPullDownItem*>(child)) texts.push_back(plain(entry->itemText()));
        collectMenuTexts(child, texts);
    }
}

// Two edits of the same row are taken back by a single Alt+Z: the name goes from "Two" straight to
// the original, not to "One".
TEST_F(EntityPropertyTest, blockUndoRevertsTwoChangesOfOneRowAndTheMenuOffersTheirRedo) {
    openCopy("entities/items/weapons/pistol.ent");
    const std::int32_t row = rowOf("Display Name");
    const String original = editor->toolBar()->params()[static_cast<std::size_t>(row)].text;
    changeText("Display Name", "One");
    changeText("Display Name", "Two");
    EXPECT_EQ(plain(editor->currentEntity()->displayName), "Two");
    EXPECT_TRUE(editor->undoManager.isDirty());
    driver.pressChord(platform::vk::kMenu, 'Z');
    while (eventManager()._flushEvents()) {
    }
    EXPECT_EQ(plain(editor->currentEntity()->displayName), plain(original));
    // The row's box shows the value again.
    EXPECT_EQ(plain(editor->toolBar()->params()[static_cast<std::size_t>(row)].editor->text()), plain(original));
    // The undo has reached the state the file was opened in, so nothing counts as modified any
    // more.
    EXPECT_FALSE(editor->undoManager.isDirty());
    const String label = editor->toolBar()->params()[static_cast<std::size_t>(row)].label;
    // The step is named after the row's label, here "Display Name Change". The undo name is empty
    // because both edits went back together and no earlier step is left.
    EXPECT_EQ(plain(editor->undoManager.redoName()), plain(label) + " Change");
    EXPECT_EQ(plain(editor->undoManager.undoName()), "");

    editor->showEditMenu();
    std::vector<std::string> shown;
    // The menu's entries are windows below the editor while it is open, so the search starts at
    // the editor and must come after showEditMenu.
    collectMenuTexts(editor, shown);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Redo " + plain(label) + " Change"), shown.end())
        << "the Edit menu names the step";
}

// With showSprite off, a new sprite path must leave the shown sprite alone, while a tint change
// must still reach the sprite box.
TEST_F(EntityPropertyTest, theSpriteSwitchStopsSpriteReloadsButNotRecolouring) {
    openCopy("entities/items/weapons/pistol.ent");
    ASSERT_NE(editor->spriteBox()->sprite(), nullptr);
    EXPECT_GT(editor->spriteBox()->sprite()->getSequenceCount(), 0) << "the template's sprite";
    EXPECT_TRUE(editor->spriteBox()->loadsImagesOnDemand());
    EXPECT_FALSE(editor->spriteBox()->sprite()->fileName().empty()) << "the on-demand loader needs the file";
    {
        WSpriteBox& box = *editor->spriteBox();
        // The box is drawn into an image of its own size, and the recording context counts the
        // images drawn. This proves that a frame is really painted, which a loaded sprite alone
        // would not show.
        Image32 target{Point(box.width(), box.height())};
        spritepreview::RecordingContext drawn(&target, Rect(0, 0, box.width(), box.height()));
        box.draw(drawn);
        EXPECT_GE(drawn.images, 1) << "a frame of the template's sprite shows";
    }
    Sprite* shown = editor->spriteBox()->sprite();

    // The switch is static and so outlives the editor; the fixture's constructor turns it on again
    // for the next test.
    WEntityEditor::showSprite = false;
    ToolBarParam sprite = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Sprite"))];
    sprite.spritePath = String("sprites/none.spr");
    changeRow(rowOf("Sprite"), sprite);
    // The pointers are compared, not the paths: the same sprite object must still be in the box
    // after the Sprite row has changed.
    EXPECT_EQ(editor->spriteBox()->sprite(), shown);

    ToolBarParam hair = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Hair"))];
    hair.tint.color = ColorVector(1.0f, 0.0f, 0.0f);
    hair.tint.levelA = 0.5f;
    changeRow(rowOf("Hair"), hair);
    // Index 2 is the segment that the Hair row colours. The tint is pure red at level 0.5, so the
    // strength becomes 0.5 and the green part 0.
    EXPECT_FLOAT_EQ(editor->spriteBox()->segmentTintStrength[2], 0.5f);
    EXPECT_FLOAT_EQ(editor->spriteBox()->segmentColor[2].g, 0.0f);

    WEntityEditor::showSprite = true;
    // Takes back only the latest step, the hair tint, so the strength falls from 0.5 to 0. The
    // sprite change stays in the history.
    editor->undoManager.undo();
    EXPECT_FLOAT_EQ(editor->spriteBox()->segmentTintStrength[2], 0.0f) << "undo recolours too";
}

// Converts the engine's strings so that whole lists can be compared with standard string literals
// in one expectation.
std::vector<std::string> plainTexts(const std::vector<String>& texts) {
    std::vector<std::string> out;
    for (const String& text : texts) out.push_back(plain(text));
    return out;
}

// Changing the gender makes the editor build its rows anew. The test tells this from a mere
// refresh by the row's control being a different object, and checks that the expanded groups are
// carried over.
TEST_F(EntityPropertyTest, aGenderChangeRebuildsTheRowsWithTheOpenGroupsStillOpen) {
    openCopy("entities/characters/Human.ent");
    editor->toolBar()->expandGroups({String("Race"), String("Inventory")});
    std::vector<String> open;
    editor->toolBar()->getExpandedGroups(open);
    ASSERT_EQ(plainTexts(open), (std::vector<std::string>{"Race", "Inventory"}));
    // Kept only to compare addresses. The rebuild replaces this control, so it must not be used
    // through this pointer afterwards.
    const WWindow* shownBefore = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Gender"))].editor;

    ToolBarParam gender = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Gender"))];
    gender.choice = String("female");
    changeRow(rowOf("Gender"), gender);
    // Looked up again by label after the change, since neither a reference nor an index taken
    // before a rebuild can be relied on.
    const ToolBarParam& rebuilt = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Gender"))];
    EXPECT_NE(rebuilt.editor, shownBefore) << "the rows were built again";
    EXPECT_EQ(plain(rebuilt.choice), "female");
    std::vector<String> stillOpen;
    editor->toolBar()->getExpandedGroups(stillOpen);
    EXPECT_EQ(plainTexts(stillOpen), plainTexts(open));
}

// Compares two separate sources after each step: the entries the row's control shows and the
// inventory the entity itself reports. They can differ if the editor changes one without
// refreshing the other.
TEST_F(EntityPropertyTest, theInventoryRowShowsWhatTheEntityHoldsAfterAChangeItsUndoAndRedo) {
    openCopy("entities/characters/Human.ent");
    const std::int32_t items = rowOf("Items");
    ASSERT_GE(items, 0);
    auto* shown = dynamic_cast<WInventoryWindow*>(editor->toolBar()->params()[static_cast<std::size_t>(items)].editor);
    ASSERT_NE(shown, nullptr);
    // Asks the entity for fresh rows on each call instead of reading the toolbar's copy. The
    // toolbar's index is used on the described rows, which relies on both having the same order.
    const auto held = [&] {
        std::vector<ToolBarParam> rows;
        editor->currentEntity()->describe(rows, false);
        return rows[static_cast<std::size_t>(items)].inventoryList;
    };
    ASSERT_TRUE(held().empty());

    ToolBarParam edited = editor->toolBar()->params()[static_cast<std::size_t>(items)];
    // Two entries go in but only one item comes out, because the second path names no template.
    // The control must then show the one item held, not the two requested.
    edited.inventoryList = {InventoryListEntry{String("entities/items/weapons/pistol.ent"), 1, 0},
                            InventoryListEntry{String("entities/items/none.ent"), 1, 0}};
    changeRow(items, edited);
    ASSERT_EQ(held().size(), 1u) << "a template that is not there gives no item";
    EXPECT_EQ(plain(held()[0].path), "entities/items/weapons/pistol.ent");
    EXPECT_EQ(shown->entries(), held()) << "after the change";

    editor->undoManager.undo();
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(shown->entries().empty()) << "after the undo";

    editor->undoManager.redo();
    EXPECT_EQ(held().size(), 1u);
    EXPECT_EQ(shown->entries(), held()) << "after the redo";
}

// An undo step can outlive the entity it was recorded on. Undoing it then must neither fail nor
// bring the entity back.
TEST_F(EntityPropertyTest, stepsOnAnEntityThatNoLongerLivesDoNothing) {
    openCopy("entities/items/weapons/pistol.ent");
    changeText("Display Name", "Gone");
    editor->currentEntity()->remove();
    // remove() is followed by the world's flush so that the entity is really gone, not just
    // marked, when the undo runs.
    theWorld->flushDeletedEntities();
    editor->undoManager.undo();
    EXPECT_EQ(editor->currentEntity(), nullptr);
    EXPECT_NE(plain(theWorld->getNullEntity()->displayName), "Gone");
}

// ---- Folder tools ------------------------------------------------------------

TEST(EntityUpdatePathTest, dataTreePrefixesComeOffWhateverTheirLetterCase) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/c:/qel/core/entities/items/a.ent", "entities/items/a.ent"},
        {"/C:/QEL/Core/entities/items/a.ent", "entities/items/a.ent"},
        {"/d:/qel/core/x.ent", "x.ent"},
        {"entities/items/a.ent", "entities/items/a.ent"},
        {"/c:/qel/other/a.ent", "/c:/qel/other/a.ent"},
        {"/c:", "/c:"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain(normaliseTemplatePath(String(c.in))), c.out) << c.in;
}

// Builds small folders of templates on the temporary drive, runs the folder print or update on
// them through scripted dialogs, and reads the written files back to check the result.
class EntityFolderToolTest : public EntityEditorTest {
protected:
    /// A pistol template whose stored template path is the given one;
    /// setFields changes the pistol before it is written.
    void writePistol(const std::string& relative, const char* templatePath,
                     const std::function<void(Entity&)>& setFields = {}) {
        Ref<RamFile> file = makeRef<RamFile>();
        const std::string bytes = starterBytes("entities/items/weapons/pistol.ent");
        file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        in.seek(0);
        // The empty path means no override, so the entity keeps its stored path until the next
        // lines replace it. The fields are set after that, so setFields may also change the path.
        const EntityHandle handle = readEntityFile(in, String(), false, -1);
        Entity* pistol = liveEntity(handle);
        ASSERT_NE(pistol, nullptr);
        pistol->entPath = String(templatePath);
        if (setFields) setFields(*pistol);
        drive.write(relative, "");
        ASSERT_TRUE(saveEntityToFile(String(("/c:/" + relative).c_str()), handle));
        // The file is the result; the entity was needed only to write it and should not stay in
        // the test's world.
        pistol->remove();
    }
    /// The entity of the file, read without a path override: it keeps the paths the file stores.
    Entity* readStored(const std::string& relative) {
        // The entity is created in the current world and stays there after the call. Null comes
        // back when the bytes give no live entity, so callers check before using it.
        const std::string bytes = drive.read(relative);
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        in.seek(0);
        return liveEntity(readEntityFile(in, String(), false, -1));
    }
    std::string storedPath(const std::string& relative) {
        Entity* read = readStored(relative);
        // The marker keeps a file that could not be read apart from one that stores an empty path.
        return read != nullptr ? plain(read->entPath) : "<unreadable>";
    }
    /// Runs the folder print on the sample, ticking the named fields in the field dialog.
    void printFolderTicking(const char* samplePath, const std::vector<std::string>& ticked) {
        // The answers are queued first, in the order the dialogs ask: sample file, ticks and Ok in
        // the field dialog, then the file to write. printFolder must come last, because it opens
        // the dialogs that use them up. Each tick is a step of its own in the same dialog.
        choosePath(samplePath);
        for (const std::string& label : ticked) then([this, label] { tickField(label); });
        then([this] { EXPECT_TRUE(driver.click("Ok")) << "the field dialog's Ok lies under another window"; });
        choosePath("/c:/print/table.txt");
        editor->printFolder();
    }
    /// Clicks the tick box of the field dialog's row, turning the list's
    /// wheel first while the row lies out of view.
    void tickField(const std::string& label) {
        auto* dialog = guidrive::findWindow<WEntityBool>(*manager.root());
        ASSERT_NE(dialog, nullptr) << "the field dialog shows";
        const std::vector<ToolBarParam>& rows = dialog->toolBar()->params();
        std::int32_t index = -1;
        // Stops at the first row with the label, so a later row of the same name is never ticked.
        for (std::size_t i = 0; i < rows.size() && index < 0; ++i)
            if (plain(rows[i].label) == label) index = static_cast<std::int32_t>(i);
        ASSERT_GE(index, 0) << "no row " << label;
        WWindow* rowLabel = dialog->toolBar()->labelOf(index);
        ASSERT_NE(rowLabel, nullptr) << label;
        const Point wheelAt = guidrive::centreOnScreen(*dialog->toolBar());
        for (int turns = 0;; ++turns) {
            // The click is tried before any scrolling, and success ends the loop. A box that
            // exists but lies outside the view fails the click, and the wheel is turned and the
            // search repeated.
            if (WCheckBox* box = tickBoxBeside(*dialog->toolBar(), *rowLabel); box != nullptr && driver.click(*box))
                return;
            ASSERT_LT(turns, 60) << "the row " << label << " cannot be brought under the pointer";
            // A row below the middle of the list needs a turn of -1, one above it a turn of 1.
            // Flushing the events lets the scroll take effect before the next try; the limit of 60
            // turns keeps a row that cannot be reached from looping forever.
            driver.turnWheel(wheelAt, rowLabel->screenOrigin().y > wheelAt.y ? -1 : 1);
            while (eventManager()._flushEvents()) {
            }
        }
    }
    /// The tick box on the label's line.
    static WCheckBox* tickBoxBeside(WWindow& within, const WWindow& label) {
        // Matches by height on the screen, as the label and its box need not be siblings. A label
        // at y 100 with height 20 has its middle at 110, so a box from 104 with height 13 matches:
        // it covers 104 to 116. The bottom edge is excluded, so of two boxes stacked without a gap
        // only one matches.
        const std::int32_t middle = label.screenOrigin().y + label.height() / 2;
        for (WWindow* child = within.firstChild(); child != nullptr; child = child->next()) {
            if (auto* box = dynamic_cast<WCheckBox*>(child)) {
                const std::int32_t top = box->screenOrigin().y;
                if (middle >= top && middle < top + box->height()) return box;
            }
            if (WCheckBox* below = tickBoxBeside(*child, label)) return below;
        }
        return nullptr;
    }
};

/// Gives the entity's row of the label the value the setter makes.
void setEntityRow(Entity& entity, const char* label, const std::function<void(ToolBarParam&)>& set) {
    // A row's position in describe is the index applyProperty expects, so the rows are described
    // and searched by label first. The change goes straight to the entity, without the editor or
    // its undo history.
    std::vector<ToolBarParam> rows;
    entity.describe(rows, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!(rows[i].label == label)) continue;
        ToolBarParam value = rows[i];
        set(value);
        ToolBarParam previous;
        previous.type = value.type;
        entity.applyProperty(static_cast<std::int32_t>(i), value, previous, false);
        return;
    }
    ADD_FAILURE() << "no row " << label;
}

/// The entity attached to the holder, or to what is attached to it, whose
/// template path is the given one; null when none. Attachments may point
/// back (an inventory to its owner): each entity is looked at once.
Entity* attachedWithPath(Entity& holder, const char* path) {
    // The holder counts as seen from the start, so it is never returned itself, even when an
    // attachment points back to it.
    std::vector<EntityHandle> seen{holder.getHandle()};
    std::vector<EntityHandle> pending{holder.getHandle()};
    while (!pending.empty()) {
        // A handle may no longer lead to a live entity; such a one is skipped. For a character
        // carrying a pistol, the character is taken first and adds its inventory, then the
        // inventory is taken and its pistol is compared.
        Entity* entity = liveEntity(pending.back());
        pending.pop_back();
        if (entity == nullptr) continue;
        EntityHandleList attached;
        entity->collectAttached(attached);
        for (const EntityHandle handle : attached) {
            if (std::find(seen.begin(), seen.end(), handle) != seen.end()) continue;
            seen.push_back(handle);
            pending.push_back(handle);
            Entity* item = liveEntity(handle);
            if (item != nullptr && item->entPath == path) return item;
        }
    }
    return nullptr;
}

/// A weapon class named as the game's but for the case of one letter.
class LowerCaseWeaponClass : public Weapon::ClassTypeWeapon {
public:
    Entity* create(bool registered) override { return Entity::createOfClass<Weapon>(*this, registered); }
    String getClassName() override { return String("weapon"); }
    std::int32_t getClassFlags() override { return 0; }
};

/// The template's bytes with its class name written as the lower-case class's.
std::string asLowerCaseWeapon(std::string bytes) {
    // The registry is given this object's address, so it is static and stays valid for later
    // tests. The lookup keeps it from being registered twice when the function is called again.
    static LowerCaseWeaponClass lowerCase;
    if (findEntityClassIndex(String("weapon")) < 0) registerEntityClass(&lowerCase);
    const std::string stored("Weapon");
    const std::size_t at = bytes.find(stored);
    // Only the first match changes, and one letter replaces another, so the length and all
    // positions in the file stay the same.
    if (at != std::string::npos) bytes[at] = 'w';
    return bytes;
}

// The stored path follows from where the file lies: a.ent first stores a path ending in x.ent and
// ends up with "entities/items/a.ent". A file outside the entities folder, such as b.ent, draws a
// warning but is rewritten as well.
TEST_F(EntityFolderToolTest, theUpdateAsksForABackupAndStoresDataTreePathsWarningOfOthers) {
    writePistol("qel/core/entities/items/a.ent", "/C:/QEL/Core/entities/items/x.ent");
    writePistol("qel/core/b.ent", "entities/b.ent");
    const std::string before = drive.read("qel/core/entities/items/a.ent");
    // The second button answers No. No file dialog is scripted for this run, so the update has to
    // stop at the question.
    pressButton(2);
    editor->updateFolder();
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Have you made a backup of all entities you are updating?"});
    EXPECT_EQ(drive.read("qel/core/entities/items/a.ent"), before) << "No changes nothing";

    pressButton(1);
    // Picking b.ent selects the folder it lies in, not the one file: a.ent, two folders further
    // down, is updated too.
    choosePath("/c:/qel/core/b.ent");
    editor->updateFolder();
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"Select dir to convert"});
    std::string warned;
    // The lines are joined so that the two parts of the message are found whether they were logged
    // as one line or several.
    for (const std::string& line : warnings.lines()) warned += line;
    EXPECT_NE(warned.find("Failed to update entity: "), std::string::npos);
    EXPECT_NE(warned.find("Failure caused by: b.ent"), std::string::npos);
    EXPECT_EQ(storedPath("qel/core/b.ent"), "b.ent") << "still written";
    EXPECT_EQ(storedPath("qel/core/entities/items/a.ent"), "entities/items/a.ent");
}

// The folder holds two pistols, one of them in a subfolder, a pair of boots and a file that is no
// entity. Only the pistols share the sample's type, so the table has two lines, both empty as no
// field is ticked.
TEST_F(EntityFolderToolTest, thePrintTableHasFifteenCharacterCellsOfTheSampleTypeOnly) {
    writePistol("print/a.ent", "");
    writePistol("print/sub/b.ent", "");
    drive.write("print/boots.ent", starterBytes("entities/items/armour/boots.ent"));
    drive.write("print/junk.ent", "not an entity");
    choosePath("/c:/print/a.ent");
    then([this] {
        auto* dialog = guidrive::findWindow<WEntityBool>(*manager.root());
        ASSERT_NE(dialog, nullptr) << "the field dialog shows";
        dialogTitles.push_back(plain(dialog->titleText()->text()));
        EXPECT_TRUE(driver.click("Ok")) << "its Ok lies under another window";
    });
    choosePath("/c:/print/table.txt");
    editor->printFolder();
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"entity to print", "Select Fields to Print", "Save As"}));
    const std::string table = drive.read("print/table.txt");
    const std::string dashes(54, '-');
    // No field ticked: an empty header, the dashes and an empty line per pistol.
    EXPECT_EQ(table, "\r\n" + dashes + "\r\n\r\n" + "\r\n\r\n") << "the boots and the junk are skipped";
}

// A cell is the separator ", " and 13 characters of value. "true" gets 9 spaces; -123456.5 with
// six decimals has 14 characters, so its last zero is cut off.
TEST_F(EntityFolderToolTest, printedCellsCutOrPadValuesToFifteenCharactersAndTheTypeMustMatchInCase) {
    const auto brokenAndHeavy = [](Entity& pistol) {
        setEntityRow(pistol, "Broken", [](ToolBarParam& row) { row.setBool(true); });
        setEntityRow(pistol, "Weight", [](ToolBarParam& row) { row.setFloat(-123456.5f); });
    };
    writePistol("print/a.ent", "", brokenAndHeavy);
    writePistol("print/sub/b.ent", "");
    drive.write("print/lower.ent", asLowerCaseWeapon(drive.read("print/a.ent")));
    // Shows that the altered file still loads as an entity of class "weapon". Its absence from the
    // table is then due to the type comparison and not to a failed read.
    Entity* lowerCase = readStored("print/lower.ent");
    ASSERT_NE(lowerCase, nullptr);
    ASSERT_EQ(plain(lowerCase->className), "weapon");

    // Weight is ticked before Broken, yet the table puts Broken first: the columns keep the order
    // of the rows, not that of the ticks.
    printFolderTicking("/c:/print/a.ent", {"Weight", "Broken"});
    const std::string dashes(54, '-');
    const std::string header = ", Broken       , Weight       \r\n";
    const std::string heavy = ", true         , -123456.50000\r\n";
    const std::string plainPistol = ", false        , 2.500000     \r\n";
    EXPECT_EQ(drive.read("print/table.txt"), header + dashes + "\r\n\r\n" + heavy + plainPistol)
        << "the sample first, then the subfolder's; the lower-case type is skipped";
}

// The update has to reach past the template itself to the items stored inside it. The carrier's
// path comes from its place on the drive, while the pistol's only loses its data tree prefix.
TEST_F(EntityFolderToolTest, theUpdateRewritesThePathsOfTheItemsATemplateCarries) {
    drive.write("work/h.ent", starterBytes("entities/characters/Human.ent"));
    ASSERT_TRUE(editor->openTemplate(String("/c:/work/h.ent")));
    ToolBarParam items = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Items"))];
    items.inventoryList = {InventoryListEntry{String("entities/items/weapons/pistol.ent"), 1, 0}};
    changeRow(rowOf("Items"), items);
    // The inventory holds the items: they hang one level below the character.
    Entity* pistol = attachedWithPath(*editor->currentEntity(), "entities/items/weapons/pistol.ent");
    ASSERT_NE(pistol, nullptr);
    // Set directly on the live item, so that the file saved below carries a full path with the
    // prefix in mixed case.
    pistol->entPath = String("/C:/QEL/Core/entities/items/a.ent");
    drive.write("qel/core/entities/carrier.ent", "");
    ASSERT_TRUE(saveEntityToFile(String("/c:/qel/core/entities/carrier.ent"), editor->entity));

    pressButton(1);
    choosePath("/c:/qel/core/entities/carrier.ent");
    editor->updateFolder();
    Entity* updated = readStored("qel/core/entities/carrier.ent");
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(plain(updated->entPath), "entities/carrier.ent");
    EXPECT_NE(attachedWithPath(*updated, "entities/items/a.ent"), nullptr) << "the carried item's path rewritten";
    // Both paths begin with "entities/" once rewritten, so this run must not log the warning that
    // a file outside that folder causes.
    for (const std::string& line : warnings.lines())
        EXPECT_EQ(line.find("Failed to update entity"), std::string::npos) << line;
}

}  // namespace
}  // namespace entityeditortest
