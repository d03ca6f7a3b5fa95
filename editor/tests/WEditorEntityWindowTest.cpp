/*
 * Tests the entity palette from browsing templates to a saved and replayed level. Choosing a
 * template row sets the placement path and creates a live preview entity in the World; a click on
 * the map then places a separate entity through an undo step, using the player and tag from the
 * palette's boxes. The placement choices live in the shared editor state, so they can outlast an
 * editor window. The preview takes up entity table slots while the palette is shown, and the save
 * tests check that it never reaches the mission file. Dialog answers are queued before the call
 * that opens the dialog.
 */
#include <gtest/gtest.h>

#include <filesystem>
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
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "script/Trigger.h"
#include "script/TriggerProperty.h"
#include "script/TriggerManager.h"
#include "tests/support/WarningCapture.h"

namespace {

using editortest::EntityPaletteTest;

constexpr const char* kGeigerTemplate = "entities/items/misc/geigerCounter.ent";
constexpr const char* kSurveyTemplate = "entities/items/misc/surveyDisk.ent";

// Folders can be entered downwards by their rows and upwards by the button, with entities/ as the
// top. The files cover an upper-case extension, a file of another type and a nested folder.
TEST_F(EntityPaletteTest, browsesFoldersBelowEntitiesAndListsOnlyTemplates) {
    writeDataFile("entities/a/b/X.ENT");
    writeDataFile("entities/a/b/X.txt");
    writeDataFile("entities/a/b/c/keep.ent");
    // The list is filled when the palette is built: a new editor sees the files.
    delete frame;
    // The new frame builds a new palette, which reads the folders with the files already in place.
    openFrame();
    frame->setMode(EntityMode);
    ASSERT_TRUE(palette()->isVisible());
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/");
    const std::vector<std::string> top = rowTexts();

    // Pressing Up at the top must change neither the folder nor the rows.
    click(palette()->upButton());
    flushEvents();
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/") << "Up never leaves entities/";
    EXPECT_EQ(rowTexts(), top);

    openFolderRow("a");
    openFolderRow("b");
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/a/b/");
    // The file row shows the name without its extension, and X.ENT counts as a template despite
    // its case.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"c", "X"})) << "folders first; X.txt has no row";
    EXPECT_EQ(static_cast<WStdItem*>(palette()->entityList()->itemAt(0))->image(), palette()->folderIcon());
    EXPECT_EQ(static_cast<WStdItem*>(palette()->entityList()->itemAt(1))->image(), palette()->fileIcon());

    // The chosen path ends in a lower-case ".ent" although the file was written as X.ENT: it is
    // put together from the row's name and the usual extension.
    chooseRow("X");
    EXPECT_EQ(dialogtest::text(editorstate::placementTemplatePath), "entities/a/b/X.ent");

    click(palette()->upButton());
    flushEvents();
    EXPECT_EQ(dialogtest::text(palette()->currentFolder()), "entities/a/");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"b"}));
}

// The row must exist before its folder disappears, so the list is filled first and the folder is
// deleted behind its back. After the failed opening the old rows stay, leaving the author
// somewhere to go.
TEST_F(EntityPaletteTest, aFolderThatCannotBeListedWarnsAndKeepsTheRows) {
    writeDataFile("entities/gone/x.ent");
    frame->setMode(EntityMode);
    palette()->fillList();
    const std::vector<std::string> top = rowTexts();
    std::filesystem::remove_all(dataFolder() / "entities" / "gone");
    // Capturing starts just before the folder is opened, so the warnings found belong to that.
    testsupport::WarningCapture warnings;
    openFolderRow("gone");
    EXPECT_TRUE(warnings.contains("could not get folder information"));
    EXPECT_TRUE(warnings.contains("editor/weditor-entity"));
    EXPECT_EQ(rowTexts(), top);
}

TEST_F(EntityPaletteTest, playerBoxIsKeptWithinTheWorldsPlayersAndShowsTheName) {
    usePlayers(4);
    frame->setMode(EntityMode);
    struct Case {
        const char* typed;
        std::int32_t player;
        const char* name;
    };
    // With four players the range is 0 to 3: 99 is brought down to 3, -5 up to 0, and 2 is kept.
    // The box itself must show the corrected number, not just the stored value.
    const Case cases[] = {{"99", 3, "P3"}, {"-5", 0, "P0"}, {"2", 2, "P2"}};
    for (const Case& c : cases) {
        typeInto(palette()->playerBox(), c.typed);
        EXPECT_EQ(editorstate::placementPlayer, c.player) << c.typed;
        EXPECT_EQ(palette()->playerBox()->getValue(), c.player) << c.typed;
        EXPECT_EQ(dialogtest::text(palette()->playerNameText()->text()), c.name) << c.typed;
    }
    // Without players there is no valid index to limit to, so the stored player falls back to 0
    // and the name stays empty.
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
    // The handle is copied, since the shared one is overwritten by the next choice. Looking up the
    // copy later tells whether the first preview is still alive.
    const EntityHandle first = editorstate::placementPrototype;
    ASSERT_NE(liveEntity(first), nullptr);
    EXPECT_EQ(dialogtest::text(liveEntity(first)->entPath), kGeigerTemplate);
    // The count includes the preview. An equal count after the second choice shows that one
    // preview replaced the other.
    const std::size_t withPreview = liveEntityCount();

    chooseRow("surveyDisk");
    const EntityHandle second = editorstate::placementPrototype;
    EXPECT_EQ(liveEntity(first), nullptr) << "the first preview is removed";
    ASSERT_NE(liveEntity(second), nullptr);
    EXPECT_EQ(dialogtest::text(liveEntity(second)->entPath), kSurveyTemplate);
    EXPECT_EQ(liveEntityCount(), withPreview) << "one preview at a time";

    frame->setMode(SelectMode);
    EXPECT_EQ(liveEntity(second), nullptr) << "leaving Entity mode removes the preview";
    // Index 0 is the slot of no real entity, so the handle is cleared and does not go on naming
    // the removed preview.
    EXPECT_EQ(editorstate::placementPrototype.index, 0);
    frame->setMode(EntityMode);
    Entity* again = liveEntity(editorstate::placementPrototype);
    ASSERT_NE(again, nullptr);
    // The template choice survives leaving the mode, but the preview does not: a new entity is
    // made from the same path, with a different handle.
    EXPECT_FALSE(editorstate::placementPrototype == second);
    EXPECT_EQ(dialogtest::text(again->entPath), kSurveyTemplate);
    EXPECT_EQ(liveEntityCount(), withPreview);
}

TEST_F(EntityPaletteTest, aClickPlacesTheTemplateWithThePlayerAndTagAsOnePlaceEntityStep) {
    usePlayers(3);
    const Point at = viewMiddle();
    // A click with no floor below it is refused, so the floor has to be there first.
    layFloorUnder(at);
    frame->setMode(EntityMode);
    openFolderRow("characters");
    chooseRow("Human");
    typeInto(palette()->playerBox(), "2");
    typeInto(palette()->tagBox(), "counter");
    // Counted after the palette is set up, so the difference of one comes from the click alone.
    const std::int32_t steps = frame->undoManager.stepCount();
    clickMap(at);
    ASSERT_EQ(frame->undoManager.stepCount(), steps + 1);
    EXPECT_EQ(frame->undoManager.undoName(), "Place Entity");
    ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
    Entity* placed = liveEntity(editorstate::selectedEntities[0]);
    ASSERT_NE(placed, nullptr);
    // The placed entity is one of its own. The preview stays behind for the next click.
    EXPECT_FALSE(editorstate::selectedEntities[0] == editorstate::placementPrototype);
    EXPECT_EQ(dialogtest::text(placed->entPath), "entities/characters/Human.ent");
    EXPECT_EQ(placed->playerIndex, 2);
    EXPECT_EQ(dialogtest::text(placed->tagName), "counter");
    // The expected place is worked out as the editor does it: the screen point becomes map units,
    // is snapped to the grid, and is multiplied by 0.25 for world units. A snapped x of 40 would
    // give 10.0.
    Integer3 cell = frame->mapView()->screenToWorld(at);
    const std::int32_t grid = theWorld->map.getGridSnap();
    EXPECT_NEAR(placed->worldPosition().x, static_cast<float>(WEditorMap::snapToGrid(cell.x, grid)) * 0.25f, 0.01f);
    EXPECT_NEAR(placed->worldPosition().z, static_cast<float>(WEditorMap::snapToGrid(cell.z, grid)) * 0.25f, 0.01f);
    EXPECT_TRUE(frame->isModified());
    frame->undoManager.undo();
    EXPECT_EQ(liveEntity(placed->getHandle()), nullptr);
}

TEST_F(EntityPaletteTest, aPlacedCharacterKeepsItsLevelAndGetsNoNaturalWeapons) {
    // The level is set straight on the actor and written to a template, so the file holds a level
    // 3 character with no experience entered for it.
    auto* veteran = Entity::createOfClass<Actor>(Actor::classType(), true);
    veteran->createChildren();
    veteran->level = 3;
    std::filesystem::create_directories(dataFolder() / "entities" / "vets");
    ASSERT_TRUE(saveEntityToFile(String("entities/vets/Veteran.ent"), veteran->getHandle()));
    // The source actor is removed once saved, so it cannot be mistaken for the one placed from the
    // file.
    veteran->remove();
    layFloorUnder(viewMiddle());
    frame->setMode(EntityMode);
    // The template was written after the palette was built, so the list must be read again before
    // its folder has a row.
    palette()->fillList();
    openFolderRow("vets");
    chooseRow("Veteran");
    clickMap(viewMiddle());
    ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
    auto* placed = dynamic_cast<Actor*>(liveEntity(editorstate::selectedEntities[0]));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->level, 3);
    // Placing must take the character as stored. Neither turning the level into experience nor
    // handing out punch and kick weapons may happen here, as both would change what the author
    // saved.
    EXPECT_EQ(placed->sheet.base.traits[Traits::Experience], 0) << "the level is not spent";
    EXPECT_EQ(liveEntity(placed->punchWeapon), nullptr);
    EXPECT_EQ(liveEntity(placed->kickWeapon), nullptr);
}

TEST_F(EntityPaletteTest, aPlacedEntitySavesWithTheLevelAndComesBackWithoutThePreview) {
    usePlayers(3);
    layFloorUnder(viewMiddle());
    frame->setMode(EntityMode);
    openFolderRow("characters");
    chooseRow("Human");
    typeInto(palette()->playerBox(), "2");
    typeInto(palette()->tagBox(), "sentry");
    clickMap(viewMiddle());
    ASSERT_EQ(frame->undoManager.undoName(), "Place Entity");
    ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
    // The position is copied out because loading the mission replaces the entities, and the old
    // pointer would no longer be usable.
    const Vector3 placedAt = liveEntity(editorstate::selectedEntities[0])->worldPosition();
    // The answer to the file dialog is queued first; saveMission() then opens the dialog and meets
    // it.
    then([this] { chooseFile("placed.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    EXPECT_EQ(frame->currentMode(), EntityMode) << "the palette is back after the save";
    ASSERT_NE(liveEntity(editorstate::placementPrototype), nullptr);

    ASSERT_TRUE(frame->loadMission(String("missions/placed.mis"), false));
    // The palette's preview is a Human too and is live again after the load, so it is skipped by
    // its handle. What remains must be the single placed one; a second would mean the preview had
    // been written to the file.
    std::size_t humans = 0;
    // Slot 0 is left out, being the one an empty handle refers to.
    for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
        const EntityHandle handle = theWorld->handleOfSlot(i);
        const Entity* entity = liveEntity(handle);
        if (entity == nullptr || handle == editorstate::placementPrototype) continue;
        humans += dialogtest::text(entity->entPath) == "entities/characters/Human.ent" ? 1 : 0;
    }
    EXPECT_EQ(humans, 1u) << "the preview is not saved";
    EXPECT_EQ(dialogtest::text(palette()->playerNameText()->text()), "P2") << "the loaded level's player";
    EntityHandleList tagged;
    // Finding it by its tag also shows that the tag index was filled again on loading.
    theWorld->tagIndex.findAll(String("sentry"), tagged);
    ASSERT_EQ(tagged.size(), 1u);
    const Entity* loaded = liveEntity(tagged[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->playerIndex, 2);
    EXPECT_NEAR(loaded->worldPosition().x, placedAt.x, 0.01f);
    EXPECT_NEAR(loaded->worldPosition().z, placedAt.z, 0.01f);
}

// Player and tag are kept in the editor state and copied into the new palette's boxes, while the
// template path is emptied, so a new editor starts without a preview.
TEST_F(EntityPaletteTest, aNewPaletteEmptiesTheTemplateAndKeepsThePlayerAndTag) {
    usePlayers(2);
    frame->setMode(EntityMode);
    openFolderRow("items");
    openFolderRow("misc");
    chooseRow("geigerCounter");
    typeInto(palette()->playerBox(), "1");
    typeInto(palette()->tagBox(), "kept");
    delete frame;
    // Cleared at once, so nothing uses the deleted frame before openFrame() sets a new one.
    frame = nullptr;
    flushEvents();
    EXPECT_EQ(liveEntity(editorstate::placementPrototype), nullptr) << "the preview goes with the editor";

    openFrame();
    EXPECT_EQ(dialogtest::text(editorstate::placementTemplatePath), "");
    EXPECT_EQ(editorstate::placementPlayer, 1);
    EXPECT_EQ(dialogtest::text(palette()->tagBox()->text()), "kept");
    EXPECT_EQ(palette()->playerBox()->getValue(), 1);
}

// Goes through the same five templates twice, first without a floor and then with one. The first
// pass must leave steps and entities as they were and give a reason; the second must place the
// entity on the map as a single step.
TEST_F(EntityPaletteTest, everyKindOfEntityGoesDownOnFloorAndARefusedClickSaysWhyAndPushesNoStep) {
    const Point at = viewMiddle();
    struct Case {
        const char* folder;
        const char* sub;
        const char* row;
    };
    const Case cases[] = {{"items", "misc", "geigerCounter"},
                          {"items", "food", "rations"},
                          {"lights", nullptr, "lamp"},
                          {"doors", nullptr, "door"},
                          {"characters", nullptr, "Human"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Leaving and re-entering the mode starts the case with a freshly made preview, or with
        // none if no template is chosen yet.
        frame->setMode(SelectMode);
        frame->setMode(EntityMode);
        openFolderRow(c.folder);
        if (c.sub != nullptr) openFolderRow(c.sub);
        chooseRow(c.row);
        // Nothing under the cursor at the editing height: refused, and the author is told why.
        const std::int32_t steps = frame->undoManager.stepCount();
        // Taken with the preview already present, so an entity left behind by the refused click
        // would raise the count.
        const std::size_t entities = liveEntityCount();
        clickMap(at);
        EXPECT_EQ(frame->undoManager.stepCount(), steps) << "a refused click is no step";
        EXPECT_EQ(liveEntityCount(), entities);
        ASSERT_TRUE(frame->selectionText()->isVisible());
        EXPECT_NE(dialogtest::text(frame->selectionText()->text()).find("no floor"), std::string::npos)
            << dialogtest::text(frame->selectionText()->text());
        // Goes back up to entities/, once for a plain folder and twice where there is a subfolder,
        // because the next case opens its folder from the top.
        click(palette()->upButton());
        if (c.sub != nullptr) click(palette()->upButton());
        flushEvents();
    }
    layFloorUnder(at);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        frame->setMode(SelectMode);
        frame->setMode(EntityMode);
        openFolderRow(c.folder);
        if (c.sub != nullptr) openFolderRow(c.sub);
        chooseRow(c.row);
        const std::int32_t steps = frame->undoManager.stepCount();
        clickMap(at);
        ASSERT_EQ(frame->undoManager.stepCount(), steps + 1) << dialogtest::text(frame->selectionText()->text());
        ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
        Entity* placed = liveEntity(editorstate::selectedEntities[0]);
        ASSERT_NE(placed, nullptr);
        EXPECT_TRUE(placed->isOnMap());
        // The row's name is part of the template path, so this shows that the right kind was
        // placed.
        EXPECT_NE(dialogtest::text(placed->entPath).find(c.row), std::string::npos);
        // Taken up again, for the next kind to go down on the same spot.
        frame->undoManager.undo();
        // The history is emptied as well, so no redo step for the removed entity carries over into
        // the next kind.
        frame->undoManager.reset(false);
        click(palette()->upButton());
        if (c.sub != nullptr) click(palette()->upButton());
        flushEvents();
    }
}

/// The first button below the window with the label; null when there is none.
WButton* buttonLabelled(WWindow* window, const std::string& label) {
    // Searches depth first: a child is tried, then what lies below it, then its next sibling. The
    // starting window itself is not tested.
    for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
        if (auto* button = dynamic_cast<WButton*>(child);
            button != nullptr && dialogtest::text(button->label()) == label)
            return button;
        if (WButton* found = buttonLabelled(child, label)) return found;
    }
    return nullptr;
}

/// The level played headless as a game runs it, with a local server: the
/// World's state checksum once it has run the ticks.
std::uint32_t playedChecksum(const char* path, std::int32_t ticks) {
    // A World apart from the editor's. CurrentWorld makes it the current one until the function
    // returns, and it is declared after the World so that it ends before it.
    World played;
    const CurrentWorld current(&played);
    played.reset();
    played.playing = 1;
    Client client;
    LocalServer server{client};
    client.started = true;
    client.singleStep = true;
    // Loaded, not spawned through the client: the level's players keep network id 0.
    client.ownPlayerId = 0;
    client.resetSession();
    // The session is reset before the load and the client is handed in, so the level is read into
    // a client that is already set up.
    played.loadMission(String(path), true, nullptr, &client);
    played.initTimeOfDay();
    // Time starts at the World's own last frame time, so the first frame sees a step of 70 like
    // the later ones.
    std::int64_t now = played.lastFrameTime;
    while (played.tickCount < ticks) {
        const std::int32_t before = played.tickCount;
        now += 70;
        played.frame(now, client, &server);
        // A frame that runs no tick would repeat for ever, so the loop gives up. The tick count
        // then falls short and the check below fails.
        if (played.tickCount == before) break;
    }
    EXPECT_EQ(played.tickCount, ticks) << "the level plays";
    // Taken before the entities are removed, since they are part of the state being compared.
    const std::uint32_t checksum = played.stateChecksum();
    missiongen::removeAllEntities(played);
    return checksum;
}

// Builds a level through the editor alone, then saves, loads and saves it again and compares the
// two files byte by byte. Afterwards the first file is played twice from the start, and both runs
// must end with the same checksum.
TEST_F(EntityPaletteTest, aLevelMadeFromNothingSavesReopensUnchangedSavesAgainTheSameAndPlaysTheSame) {
    usePlayers(3);
    // Triggers and their conditions are built from this registry, so it must be filled before the
    // trigger dialog opens. It is emptied again at the end of the test.
    registerTriggerProperties();
    // A floor and a wall, then an item, food, a lamp, a door and a character, each on its own spot of the floor.
    const Point middle = viewMiddle();
    struct Case {
        const char* folder;
        const char* sub;
        const char* row;
        Point at;
    };
    // Spots are offsets in screen points from the middle of the view, 60 sideways and 40 up or
    // down, so the five entities don't end up on top of one another.
    const Case cases[] = {{"items", "misc", "geigerCounter", Point(middle.x - 60, middle.y)},
                          {"items", "food", "rations", Point(middle.x + 60, middle.y)},
                          {"lights", nullptr, "lamp", Point(middle.x, middle.y - 40)},
                          {"doors", nullptr, "door", Point(middle.x - 60, middle.y - 40)},
                          {"characters", nullptr, "Human", Point(middle.x, middle.y + 40)}};
    // Floors go down under the five spots before the first entity, as a click without one would be
    // refused.
    for (const Case& c : cases) layFloorUnder(c.at);
    const Integer3 corner = frame->mapView()->screenToWorld(middle);
    // The wall stands 40 map units away from the middle on both axes.
    putTile(Integer3(corner.x + 40, corner.y, corner.z + 40));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        frame->setMode(SelectMode);
        frame->setMode(EntityMode);
        openFolderRow(c.folder);
        if (c.sub != nullptr) openFolderRow(c.sub);
        chooseRow(c.row);
        const std::int32_t steps = frame->undoManager.stepCount();
        clickMap(c.at);
        ASSERT_EQ(frame->undoManager.stepCount(), steps + 1) << dialogtest::text(frame->selectionText()->text());
        click(palette()->upButton());
        if (c.sub != nullptr) click(palette()->upButton());
        flushEvents();
    }
    // A trigger from the Level mode's trigger list: New, a condition (the first offered), Ok, Ok.
    frame->setMode(LevelMode);
    // Five presses are queued before the trigger list opens. A press looks for its button in
    // whichever dialog is on top when its turn comes, so the same label serves for different
    // dialogs: New twice on the way in, then Ok three times on the way out.
    for (const char* label : {"New...", "New...", "Ok", "Ok", "Ok"}) {
        then([this, label] {
            WButton* button = buttonLabelled(manager.topModal(), label);
            ASSERT_NE(button, nullptr) << label;
            click(button);
        });
    }
    click(frame->triggersButton());
    flushEvents();
    ASSERT_EQ(theWorld->triggers.getTriggers().size(), 1u);
    EXPECT_EQ(theWorld->triggers.getTriggers().front()->getConditions().size(), 1u);

    // Saved while the palette's preview of a character holds table slots, as an author leaves it.
    frame->setMode(EntityMode);
    openFolderRow("characters");
    chooseRow("Human");
    // The count includes the preview, which is expected back after the load, so both counts are
    // taken under the same conditions.
    const std::size_t made = liveEntityCount();
    then([this] { chooseFile("made.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    const std::string first = fileBytes("missions/made.mis");
    ASSERT_FALSE(first.empty());
    // Loading must not mark the level as modified, and the second save follows with no edit
    // between, so a difference in the bytes can only come from saving or loading.
    ASSERT_TRUE(frame->loadMission(String("missions/made.mis"), false));
    EXPECT_FALSE(frame->isModified());
    EXPECT_EQ(liveEntityCount(), made) << "every placed entity (and the palette's preview) is back";
    EXPECT_EQ(theWorld->triggers.getTriggers().size(), 1u);
    then([this] { chooseFile("again.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    // Compared as a flag: a failure must not print two missions.
    EXPECT_TRUE(fileBytes("missions/again.mis") == first) << "opened and saved unedited, the level is the same";

    // Played headless twice, the level comes to the same state.
    const std::uint32_t once = playedChecksum("missions/made.mis", 200);
    EXPECT_EQ(playedChecksum("missions/made.mis", 200), once);
    clearTriggerPropertyRegistry();
}

// The preview of a character is several entities (its brain, its natural
// weapons) in free slots of the table; gone again when the level is saved,
// it must leave the table as the level was read.
TEST_F(EntityPaletteTest, aLevelSavedWhileThePaletteShowsACharacterKeepsItsTableAsRead) {
    ASSERT_TRUE(frame->loadMission(String("missions/demo.mis"), false));
    // Select mode has no preview, so this save gives the bytes to compare with. The loaded level
    // is saved once for this, so the comparison is between two files written by the same code.
    frame->setMode(SelectMode);
    then([this] { chooseFile("read.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    const std::string asRead = fileBytes("missions/read.mis");
    ASSERT_FALSE(asRead.empty());

    frame->setMode(EntityMode);
    openFolderRow("characters");
    // Counted in Entity mode before a template is chosen, so that the growth afterwards is the
    // preview alone.
    const std::size_t without = liveEntityCount();
    chooseRow("Human");
    // A preview of a single entity would make the test too easy: several slots must be given back
    // in the right order for the files to match.
    ASSERT_GT(liveEntityCount(), without + 1) << "the preview takes more than one slot";
    then([this] { chooseFile("entity.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    // Equal bytes mean that removing the preview for the save also put the free slots back as they
    // were, not just that its entities were left out.
    EXPECT_TRUE(fileBytes("missions/entity.mis") == asRead) << "free slots in their order, with their serials";
    EXPECT_GT(liveEntityCount(), without + 1) << "the preview is back after the save";
}

}  // namespace
