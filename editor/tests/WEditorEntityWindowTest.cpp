#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/tests/EntityPaletteFixture.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/world/World.h"

namespace {

using editortest::EntityPaletteTest;

constexpr const char* kGeigerTemplate = "entities/items/misc/geigerCounter.ent";
constexpr const char* kSurveyTemplate = "entities/items/misc/surveyDisk.ent";

TEST_F(EntityPaletteTest, browsesFoldersBelowEntitiesAndListsOnlyTemplates) {
    writeDataFile("entities/a/b/X.ENT");
    writeDataFile("entities/a/b/X.txt");
    writeDataFile("entities/a/b/c/keep.ent");
    // The list is filled when the palette is built: a new editor sees the files.
    delete frame;
    openFrame();
    frame->setMode(EntityMode);
    ASSERT_TRUE(palette()->isVisible());
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/");
    const std::vector<std::string> top = rowTexts();

    click(palette()->upButton());
    flushEvents();
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/") << "Up never leaves entities/";
    EXPECT_EQ(rowTexts(), top);

    openFolderRow("a");
    openFolderRow("b");
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/a/b/");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"c", "X"})) << "folders first; X.txt has no row";
    EXPECT_EQ(static_cast<WStdItem*>(palette()->entityList()->itemAt(0))->image(), palette()->folderIcon());
    EXPECT_EQ(static_cast<WStdItem*>(palette()->entityList()->itemAt(1))->image(), palette()->fileIcon());

    chooseRow("X");
    EXPECT_EQ(dialogtest::text(editorstate::placementTemplatePath), "entities/a/b/X.ent");

    click(palette()->upButton());
    flushEvents();
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/a/");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"b"}));
}

TEST_F(EntityPaletteTest, playerBoxIsKeptWithinTheWorldsPlayersAndShowsTheName) {
    usePlayers(4);
    frame->setMode(EntityMode);
    struct Case {
        const char* typed;
        std::int32_t player;
        const char* name;
    };
    const Case cases[] = {{"99", 3, "P3"}, {"-5", 0, "P0"}, {"2", 2, "P2"}};
    for (const Case& c : cases) {
        typeInto(palette()->playerBox(), c.typed);
        EXPECT_EQ(editorstate::placementPlayer, c.player) << c.typed;
        EXPECT_EQ(palette()->playerBox()->getValue(), c.player) << c.typed;
        EXPECT_EQ(dialogtest::text(palette()->playerNameText()->text()), c.name) << c.typed;
    }
    usePlayers(0);
    typeInto(palette()->playerBox(), "7");
    EXPECT_EQ(editorstate::placementPlayer, 0) << "no players: 0";
    EXPECT_EQ(dialogtest::text(palette()->playerNameText()->text()), "");

    typeInto(palette()->tagBox(), "guard");
    EXPECT_EQ(dialogtest::text(editorstate::placementName), "guard");
}

TEST_F(EntityPaletteTest, thePreviewIsRebuiltOnReenteringAndReplacedByASecondTemplate) {
    frame->setMode(EntityMode);
    openFolderRow("items");
    openFolderRow("misc");
    chooseRow("geigerCounter");
    EXPECT_EQ(dialogtest::text(editorstate::placementTemplatePath), kGeigerTemplate);
    const EntityHandle first = editorstate::placementPrototype;
    ASSERT_NE(liveEntity(first), nullptr);
    EXPECT_EQ(dialogtest::text(liveEntity(first)->entPath), kGeigerTemplate);
    const std::size_t withPreview = liveEntityCount();

    chooseRow("surveyDisk");
    const EntityHandle second = editorstate::placementPrototype;
    EXPECT_EQ(liveEntity(first), nullptr) << "the first preview is removed";
    ASSERT_NE(liveEntity(second), nullptr);
    EXPECT_EQ(dialogtest::text(liveEntity(second)->entPath), kSurveyTemplate);
    EXPECT_EQ(liveEntityCount(), withPreview) << "one preview at a time";

    frame->setMode(SelectMode);
    EXPECT_EQ(liveEntity(second), nullptr) << "leaving Entity mode removes the preview";
    EXPECT_EQ(editorstate::placementPrototype.index, 0);
    frame->setMode(EntityMode);
    Entity* again = liveEntity(editorstate::placementPrototype);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(editorstate::placementPrototype == second);
    EXPECT_EQ(dialogtest::text(again->entPath), kSurveyTemplate);
    EXPECT_EQ(liveEntityCount(), withPreview);
}

TEST_F(EntityPaletteTest, aClickPlacesTheTemplateWithThePlayerAndTagAsOnePlaceEntityStep) {
    usePlayers(3);
    const Point at(frame->mapView()->width() / 2, frame->mapView()->height() / 2);
    const Integer3 under = frame->mapView()->screenToWorld(at);
    // Characters stand only on floor.
    for (std::int32_t x = under.x - 24; x < under.x + 24; x += 6)
        for (std::int32_t z = under.z - 24; z < under.z + 24; z += 6)
            putTile(Integer3(x, under.y - 1, z), false, floor);
    frame->setMode(EntityMode);
    openFolderRow("characters");
    chooseRow("Human");
    typeInto(palette()->playerBox(), "2");
    typeInto(palette()->tagBox(), "counter");
    const std::int32_t steps = frame->undoManager.stepCount();
    clickMap(at);
    ASSERT_EQ(frame->undoManager.stepCount(), steps + 1);
    EXPECT_EQ(frame->undoManager.undoName(), "Place Entity");
    ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
    Entity* placed = liveEntity(editorstate::selectedEntities[0]);
    ASSERT_NE(placed, nullptr);
    EXPECT_FALSE(editorstate::selectedEntities[0] == editorstate::placementPrototype);
    EXPECT_EQ(dialogtest::text(placed->entPath), "entities/characters/Human.ent");
    EXPECT_EQ(placed->playerIndex, 2);
    EXPECT_EQ(dialogtest::text(placed->tagName), "counter");
    Integer3 cell = frame->mapView()->screenToWorld(at);
    const std::int32_t grid = theWorld->map.getGridSnap();
    EXPECT_NEAR(placed->worldPosition().x, static_cast<float>(WEditorMap::snapToGrid(cell.x, grid)) * 0.25f, 0.01f);
    EXPECT_NEAR(placed->worldPosition().z, static_cast<float>(WEditorMap::snapToGrid(cell.z, grid)) * 0.25f, 0.01f);
    EXPECT_TRUE(frame->isModified());
    frame->undoManager.undo();
    EXPECT_EQ(liveEntity(placed->getHandle()), nullptr);
}

TEST_F(EntityPaletteTest, aNewPaletteEmptiesTheTemplateAndKeepsThePlayerAndTag) {
    usePlayers(2);
    frame->setMode(EntityMode);
    openFolderRow("items");
    openFolderRow("misc");
    chooseRow("geigerCounter");
    typeInto(palette()->playerBox(), "1");
    typeInto(palette()->tagBox(), "kept");
    delete frame;
    frame = nullptr;
    flushEvents();
    EXPECT_EQ(liveEntity(editorstate::placementPrototype), nullptr) << "the preview goes with the editor";

    openFrame();
    EXPECT_EQ(dialogtest::text(editorstate::placementTemplatePath), "");
    EXPECT_EQ(editorstate::placementPlayer, 1);
    EXPECT_EQ(dialogtest::text(palette()->tagBox()->text()), "kept");
    EXPECT_EQ(palette()->playerBox()->getValue(), 1);
}

}  // namespace
