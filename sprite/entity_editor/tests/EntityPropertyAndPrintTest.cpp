// Property rows with undo and the preview, and the folder print and update.
#include "common/FileProcessor.h"
#include "engine/file/RamFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TOStream.h"
#include "game/entity/EntityFiles.h"
#include "sprite/WSpriteBox.h"
#include "sprite/entity_editor/tests/EntityEditorFixture.h"

namespace entityeditortest {
namespace {

class EntityPropertyTest : public EntityEditorTest {
protected:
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

TEST_F(EntityPropertyTest, blockUndoRevertsTwoChangesOfOneRowAndTheMenuOffersTheirRedo) {
    openCopy("entities/items/weapons/pistol.ent");
    const std::int32_t row = rowOf("Display Name");
    const String original = editor->toolBar()->params()[static_cast<std::size_t>(row)].text;
    changeText("Display Name", "One");
    changeText("Display Name", "Two");
    EXPECT_EQ(plain(editor->currentEntity()->displayName), "Two");
    EXPECT_TRUE(editor->undoManager.isDirty());
    editor->onKeyPress('Z', 0, 0x40);
    EXPECT_EQ(plain(editor->currentEntity()->displayName), plain(original));
    EXPECT_EQ(plain(editor->toolBar()->params()[static_cast<std::size_t>(row)].text), plain(original));
    EXPECT_FALSE(editor->undoManager.isDirty());
    const String label = editor->toolBar()->params()[static_cast<std::size_t>(row)].label;
    EXPECT_EQ(plain(editor->undoManager.redoName()), plain(label) + " Change");
    EXPECT_EQ(plain(editor->undoManager.undoName()), "");
}

TEST_F(EntityPropertyTest, theSpriteSwitchStopsSpriteReloadsButNotRecolouring) {
    openCopy("entities/items/weapons/pistol.ent");
    ASSERT_NE(editor->spriteBox()->sprite(), nullptr);
    EXPECT_GT(editor->spriteBox()->sprite()->getSequenceCount(), 0) << "the template's sprite";
    EXPECT_TRUE(editor->spriteBox()->loadsImagesOnDemand());
    EXPECT_FALSE(editor->spriteBox()->sprite()->fileName().empty()) << "the on-demand loader needs the file";
    Sprite* shown = editor->spriteBox()->sprite();

    WEntityEditor::showSprite = false;
    ToolBarParam sprite = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Sprite"))];
    sprite.spritePath = String("sprites/none.spr");
    changeRow(rowOf("Sprite"), sprite);
    EXPECT_EQ(editor->spriteBox()->sprite(), shown);

    ToolBarParam hair = editor->toolBar()->params()[static_cast<std::size_t>(rowOf("Hair"))];
    hair.tint.color = ColorVector(1.0f, 0.0f, 0.0f);
    hair.tint.levelA = 0.5f;
    changeRow(rowOf("Hair"), hair);
    EXPECT_FLOAT_EQ(editor->spriteBox()->segmentTintStrength[2], 0.5f);
    EXPECT_FLOAT_EQ(editor->spriteBox()->segmentColor[2].g, 0.0f);

    WEntityEditor::showSprite = true;
    editor->undoManager.undo();
    EXPECT_FLOAT_EQ(editor->spriteBox()->segmentTintStrength[2], 0.0f) << "undo recolours too";
}

TEST_F(EntityPropertyTest, stepsOnAnEntityThatNoLongerLivesDoNothing) {
    openCopy("entities/items/weapons/pistol.ent");
    changeText("Display Name", "Gone");
    editor->currentEntity()->remove();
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

class EntityFolderToolTest : public EntityEditorTest {
protected:
    /// A pistol template whose stored template path is the given one.
    void writePistol(const std::string& relative, const char* templatePath) {
        Ref<RamFile> file = makeRef<RamFile>();
        const std::string bytes = starterBytes("entities/items/weapons/pistol.ent");
        file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        in.seek(0);
        const EntityHandle handle = readEntityFile(in, String(), false, -1);
        Entity* pistol = liveEntity(handle);
        ASSERT_NE(pistol, nullptr);
        pistol->entPath = String(templatePath);
        drive.write(relative, "");
        ASSERT_TRUE(saveEntityToFile(String(("/c:/" + relative).c_str()), handle));
        pistol->remove();
    }
    std::string storedPath(const std::string& relative) {
        // Read without a path override: the path the file itself stores.
        const std::string bytes = drive.read(relative);
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, file.get());
        in.seek(0);
        Entity* read = liveEntity(readEntityFile(in, String(), false, -1));
        return read != nullptr ? plain(read->entPath) : "<unreadable>";
    }
};

TEST_F(EntityFolderToolTest, theUpdateAsksForABackupAndStoresDataTreePathsWarningOfOthers) {
    writePistol("qel/core/entities/items/a.ent", "/C:/QEL/Core/entities/items/x.ent");
    writePistol("qel/core/b.ent", "entities/b.ent");
    const std::string before = drive.read("qel/core/entities/items/a.ent");
    pressButton(2);
    editor->updateFolder();
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Have you made a backup of all entities you are updating?"});
    EXPECT_EQ(drive.read("qel/core/entities/items/a.ent"), before) << "No changes nothing";

    pressButton(1);
    choosePath("/c:/qel/core/b.ent");
    editor->updateFolder();
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"Select dir to convert"});
    std::string warned;
    for (const std::string& line : warnings.lines()) warned += line;
    EXPECT_NE(warned.find("Failed to update entity: "), std::string::npos);
    EXPECT_NE(warned.find("Failure caused by: b.ent"), std::string::npos);
    EXPECT_EQ(storedPath("qel/core/b.ent"), "b.ent") << "still written";
    EXPECT_EQ(storedPath("qel/core/entities/items/a.ent"), "entities/items/a.ent");
}

TEST_F(EntityFolderToolTest, thePrintTableHasFifteenCharacterCellsOfTheSampleTypeOnly) {
    writePistol("print/a.ent", "");
    writePistol("print/sub/b.ent", "");
    drive.write("print/boots.ent", starterBytes("entities/items/armour/boots.ent"));
    drive.write("print/junk.ent", "not an entity");
    choosePath("/c:/print/a.ent");
    then([this] {
        auto* dialog = dynamic_cast<WDialog*>(manager.topModal());
        ASSERT_NE(dialog, nullptr);
        dialogTitles.push_back(plain(dialog->titleText()->text()));
        dialog->close(DialogResult::kOk);
    });
    choosePath("/c:/print/table.txt");
    editor->printFolder();
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"entity to print", "Select Fields to Print", "Save As"}));
    const std::string table = drive.read("print/table.txt");
    const std::string dashes(54, '-');
    // No field ticked: an empty header, the dashes and an empty line per pistol.
    EXPECT_EQ(table, "\r\n" + dashes + "\r\n\r\n" + "\r\n\r\n") << "the boots and the junk are skipped";
}

}  // namespace
}  // namespace entityeditortest
