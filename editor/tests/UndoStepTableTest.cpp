// Every undo step's name, size and modification answer, over one small scene.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/tests/UndoStepFixture.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"

namespace {

using undosteptest::UndoStepTest;

/// Bytes of an entity written out, as the delete step keeps it.
std::int64_t writtenSize(Entity* entity) {
    // The entity is written to a file held in memory, so the size is the length of the text that
    // comes out. It depends on the entity's current fields, and the entity must still be live when
    // this runs.
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_TRUE(writeEntityFile(out, entity->getHandle()));
    return file->text().length();
}

// Rebuilds one known scene for a test. The selections and the tile clipboard are set directly on
// the map and the editor state, not through undo steps, so the history is still empty when a case
// starts.
class UndoStepTableTest : public UndoStepTest {
public:
    /// Tiles a, b, c selected and d not; two records in the tile clipboard;
    /// items e1 and e2 selected, e3 not, and five more in a far corner.
    void buildScene() {
        // Drops the level, history and clipboards of the case before, so no count carries over
        // from one case to the next.
        freshLevel();
        // Passing true leaves these three selected as they are put down. The fourth tile stays
        // unselected, so that "all tiles" (4) and "selected tiles" (3) give different sizes.
        for (const Integer3& at : {Integer3(10, 0, 10), Integer3(20, 0, 10), Integer3(30, 0, 10)}) putTile(at, true);
        putTile({40, 0, 10});
        // The clipboard is filled by hand with ids 901 and 902. Cut, copy and paste are expected
        // to charge these two records beside the three selected tiles: 36 + 93 * 5 = 501 for a
        // cut.
        map().setClipboard(
            {maptest::placementSource(wall, {0, 0, 0}, 0, 901), maptest::placementSource(wall, {4, 0, 0}, 0, 902)});
        e1 = putItem({2.0f, 0.0f, 30.0f});
        e2 = putItem({4.0f, 0.0f, 30.0f});
        e3 = putItem({6.0f, 0.0f, 30.0f});
        // World positions are a quarter of map units: x runs from 100 to 108, which is 400 to 432
        // on the map, and z is 400. The band case below counts on these numbers.
        for (int i = 0; i < 5; ++i) putItem({100.0f + 2.0f * static_cast<float>(i), 0.0f, 100.0f});
        selectEntitiesById({e1->uniqueId, e2->uniqueId});
    }

    // The items belong to the World and go with it, so these pointers hold only until the next
    // buildScene().
    Entity* e1 = nullptr;
    Entity* e2 = nullptr;
    Entity* e3 = nullptr;
};

// A case builds its step on a fresh scene, the step is pushed, and only then are name, size and
// modification flag read. The push comes first because the records a step charges for are those it
// gathers from the scene when it is carried out. A size is a fixed part plus so many bytes per
// record: select all gives 52 + 93 * (3 + 4) = 703, for three tiles selected before and four
// after.
TEST_F(UndoStepTableTest, everyStepNamesItselfAndChargesItsRecordsAfterItsPush) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<UndoOperation>(UndoStepTableTest&)> build;
        std::string name;
        std::function<std::int64_t(UndoStepTableTest&)> size;
        bool modification;
    };
    // Wraps a plain number as a size function that ignores the scene, so fixed and computed sizes
    // share one field.
    const auto fixed = [](std::int64_t bytes) { return [bytes](UndoStepTableTest&) { return bytes; }; };
    // Cuts the selection down to the tile at x 10; the box ends at 11 and the next tile starts at
    // 20. The cases using it check the singular names.
    const auto oneTileSelected = [](UndoStepTableTest& t) {
        t.map().clearSelection();
        TileRecordList first;
        t.map().collectTilesInBox(Box3(10, 0, 10, 11, 1, 11), first);
        t.map().selectOnlyTiles(first);
    };
    // n: 3 selected tiles, 4 shown, 2 in the clipboard; 2 selected entities.
    const Case cases[] = {
        {"shadow flag", [](auto&) { return std::make_unique<OperationSetRenderObjectFlag>(0x20, true); },
         "Set Wont take Shadow", fixed(39 + 93 * 3), false},
        {"popping flag", [](auto&) { return std::make_unique<OperationSetRenderObjectFlag>(0x40, false); },
         "Clear Never Pops", fixed(39 + 93 * 3), false},
        {"invisible flag", [](auto&) { return std::make_unique<OperationSetRenderObjectFlag>(0x80, true); },
         "Bad Undo Mode", fixed(39 + 93 * 3), false},
        {"exit flag", [](auto&) { return std::make_unique<OperationSetRenderObjectFlag>(0x100, false); },
         "Bad Undo Mode", fixed(39 + 93 * 3), false},
        {"select all", [](auto&) { return std::make_unique<OperationSelectTiles>(); }, "Select Tiles",
         fixed(52 + 93 * (3 + 4)), false},
        {"unselect", [](auto&) { return std::make_unique<OperationSelectTiles>(Box3(), false); }, "UnSelect Tiles",
         fixed(52 + 93 * 3), false},
        {"place one", [](auto& t) { return std::make_unique<OperationPlaceTiles>(t.wall, Integer3(200, 0, 200)); },
         "Place Tile", fixed(52 + 93 * (1 + 3)), true},
        {"place two",
         [](auto& t) {
             // The walls are 4 wide and start 10 apart, so they don't overlap. Two new records and
             // the three selected before make 52 + 93 * 5 = 517.
             return std::make_unique<OperationPlaceTiles>(TileRecordList{
                 maptest::placementSource(t.wall, {200, 0, 200}), maptest::placementSource(t.wall, {210, 0, 200})});
         },
         "Place Tiles", fixed(52 + 93 * (2 + 3)), true},
        {"delete one",
         [&](auto& t) {
             // The selection must shrink before the step is pushed: one record gives 20 + 93 = 113
             // and "Tile" in place of "Tiles".
             oneTileSelected(t);
             return std::make_unique<OperationDeleteTiles>();
         },
         "Delete Tile", fixed(20 + 93), true},
        {"delete", [](auto&) { return std::make_unique<OperationDeleteTiles>(); }, "Delete Tiles", fixed(20 + 93 * 3),
         true},
        {"move one",
         [&](auto& t) {
             // One selected tile again, for 32 + 93 = 125 and the singular name.
             oneTileSelected(t);
             return std::make_unique<OperationMoveTiles>(Integer3(1, 0, 0));
         },
         "Move Tile", fixed(32 + 93), true},
        {"move", [](auto&) { return std::make_unique<OperationMoveTiles>(Integer3(1, 0, 0)); }, "Move Tiles",
         fixed(32 + 93 * 3), true},
        {"cut", [](auto&) { return std::make_unique<OperationCut>(); }, "Cut", fixed(36 + 93 * (3 + 2)), true},
        {"copy", [](auto&) { return std::make_unique<OperationCopy>(); }, "Copy", fixed(36 + 93 * (3 + 2)), false},
        {"paste", [](auto&) { return std::make_unique<OperationPaste>(Integer3(300, 0, 300)); }, "Paste",
         fixed(49 + 93 * (3 + 2)), true},
        {"place entity",
         [](auto&) {
             // The 17 and 5 in the expected size are the lengths of the two texts given here, so
             // changing either text changes the size.
             return std::make_unique<OperationPlaceEntity>(String("entities/none.ent"), Integer3(8, 0, 8), 1,
                                                           String("guard"), true);
         },
         "Place Entity", fixed(64 + 17 + 5 + 4 * (3 + 2)), true},
        {"select one more", [](auto& t) { return std::make_unique<OperationSelectEntity>(t.e3->getHandle(), true); },
         "Select Entity", fixed(36 + 4 * (3 + 2)), false},
        {"band of five",
         [](auto&) {
             // The selection is emptied first, so that only the five found entities are charged:
             // 36 + 4 * 5 = 56. The band spans x 390 to 450 and z 390 to 410 in map units, which
             // takes in the far corner and misses e1 to e3 at z 120.
             selectEntitiesById({});
             return std::make_unique<OperationSelectEntity>(Integer3(390, 0, 390), Integer3(450, 8, 410), false);
         },
         "Select Entities", fixed(36 + 4 * 5), false},
        {"unselect entities", [](auto&) { return std::make_unique<OperationUnSelectEntity>(); }, "UnSelect Entity",
         fixed(20 + 4 * 2), false},
        {"move entities", [](auto&) { return std::make_unique<OperationMoveEntity>(Vector3(0.25f, 0.0f, 0.0f)); },
         "Move Entities", fixed(20 + 12 * 2), true},
        {"move one entity",
         [](auto&) { return std::make_unique<OperationMoveEntity>(std::vector<Vector3>{Vector3(0.25f, 0.0f, 0.0f)}); },
         "Move Entity", fixed(20 + 12), true},
        {"delete entities", [](auto&) { return std::make_unique<OperationDeleteEntity>(); }, "Delete Entities",
         [](auto& t) { return 36 + 4 * 2 + writtenSize(t.e1) + writtenSize(t.e2); }, true},
        {"cut entities",
         [](auto& t) {
             // This case pushes a step of its own while building. The expected size is worked out
             // after that, with e1 and e2 still live.
             t.undo.push(std::make_unique<OperationCopyEntity>());
             return std::make_unique<OperationCutEntity>();
         },
         "Cut Entities", [](auto& t) { return 36 + 4 * 2 + writtenSize(t.e1) + writtenSize(t.e2); }, true},
        {"copy entities", [](auto&) { return std::make_unique<OperationCopyEntity>(); }, "Copy Entities", fixed(36),
         true},
        {"paste entities",
         [](auto& t) {
             // The fresh level starts with an empty entity clipboard, so the copy has to go first
             // to give the paste its two entities.
             t.undo.push(std::make_unique<OperationCopyEntity>());
             return std::make_unique<OperationPasteEntity>();
         },
         "Paste Entities", fixed(52 + 4 * (2 + 2 + 2)), true},
    };
    for (const Case& c : cases) {
        buildScene();
        std::unique_ptr<UndoOperation> built = c.build(*this);
        // Sizes that depend on what is written are taken before the step changes the scene.
        const std::int64_t expected = c.size(*this);
        // The undo stack takes ownership on the push, so a plain pointer is kept for the checks.
        // The stack's budget of 1000000 bytes is far above any size here, so the step is not
        // dropped for room.
        UndoOperation* step = built.get();
        undo.push(std::move(built));
        EXPECT_EQ(std::string(step->name().c_str()), c.name) << c.what;
        EXPECT_EQ(step->size(), expected) << c.what;
        EXPECT_EQ(step->isModification(), c.modification) << c.what;
    }
}

}  // namespace
