#pragma once
// A small level for the undo steps' tests: a World of its own with a 512 x
// 512 map, one wall tile in its tile table, tiles put down by unique id, and
// plain items standing in for entities (filed in the map cells or not). The
// steps go through an undo stack with the editor's byte budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/TileOperations.h"
#include "engine/map/Tile.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/undo/UndoManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/World.h"

namespace undosteptest {

using IdSet = std::set<std::int32_t>;

inline constexpr std::int32_t kEditorUndoBudget = 1000000;
/// The wall tile's box, map units.
inline constexpr Integer3 kWallSize{4, 8, 4};

/// A plain item of the current World at the world position, filed in the map cells when asked.
inline Entity* putItem(const Vector3& at, bool filed = true) {
    Entity* item = entityClassAt(findEntityClassIndex(String("GenericItem")))->create(true);
    item->uniqueId = MapObjectCore::newUniqueId();
    item->farCorner = item->position + kWallSize;
    item->placeAtPoint(at);
    if (filed) item->updateMapCells();
    return item;
}

class UndoStepTest : public ::testing::Test {
public:
    UndoStepTest() : previousWorld_(theWorld) {
        registerEntityClasses();
        makeLevel();
    }
    ~UndoStepTest() override {
        endLevel();
        theWorld = previousWorld_;
    }

    /// Starts again on an empty level with an empty history and clipboards.
    void freshLevel() {
        endLevel();
        makeLevel();
    }

    static MapManager& map() { return theWorld->map; }

    // ---- Tiles ----------------------------------------------------------------------
    /// Puts a wall down at the position; answers its unique id.
    std::int32_t putTile(const Integer3& at, bool selected = false) {
        const std::int32_t id = MapObjectCore::newUniqueId();
        map().placeTile(maptest::placementSource(wall, at, 0, id), Integer3(), selected);
        return id;
    }
    static IdSet idsOf(const TileRecordList& tiles) {
        IdSet ids;
        for (const MapObjectCore& tile : tiles) ids.insert(tile.uniqueId);
        return ids;
    }
    static IdSet selectedTileIds() {
        TileRecordList tiles;
        map().getSelectedTiles(tiles);
        return idsOf(tiles);
    }
    static IdSet allTileIds() {
        IdSet ids;
        map().forEachTile([&ids](MapObjectCore& tile) { ids.insert(tile.uniqueId); });
        return ids;
    }
    static IdSet clipboardIds() {
        TileRecordList tiles;
        map().getClipboard(tiles);
        return idsOf(tiles);
    }
    /// The live instance of an id; null when none.
    static const MapObjectCore* findTile(std::int32_t id) {
        const MapObjectCore* found = nullptr;
        map().forEachTile([&](MapObjectCore& tile) {
            if (tile.uniqueId == id) found = &tile;
        });
        return found;
    }
    /// A copy of the live instance of an id, as the map view hands clicked tiles over.
    static MapObjectCore tileRecord(std::int32_t id) {
        const MapObjectCore* tile = findTile(id);
        return tile != nullptr ? *tile : MapObjectCore();
    }

    // ---- Entities ---------------------------------------------------------------------
    static Entity* putItem(const Vector3& at, bool filed = true) { return undosteptest::putItem(at, filed); }
    static Entity* entityWithId(std::int32_t id) { return liveEntity(theWorld->findEntityById(id)); }
    static EntityIdList selectedEntityIds() {
        EntityIdList ids;
        getSelectedEntityIds(ids);
        return ids;
    }
    static std::int32_t liveEntityCount() {
        std::int32_t count = 0;
        for (const EntityTableSlot& slot : theWorld->table()) {
            if (slot.entity != nullptr && slot.entity != theWorld->getNullEntity() && !slot.entity->deleted) ++count;
        }
        return count;
    }
    /// Selects the entities through a step, as a click and shift-clicks would.
    void selectEntities(const std::vector<Entity*>& entities) {
        undo.push(std::make_unique<OperationUnSelectEntity>());
        for (Entity* entity : entities) undo.push(std::make_unique<OperationSelectEntity>(entity->getHandle(), true));
    }
    template <typename Step, typename... Args>
    void push(Args&&... args) {
        undo.push(std::make_unique<Step>(std::forward<Args>(args)...));
    }

    UndoManager undo{EventCallback(), kEditorUndoBudget, -1};
    std::uint16_t wall = 0;

private:
    void makeLevel() {
        theWorld = new World();
        theWorld->reset();
        theWorld->editorOpen = 1;
        map().createGrid(Box3(0, 0, 0, 512, 0, 512));
        wall = map().addLoadedTile(String("tiles/wall.til"), maptest::makeTile(4, 8, 4));
    }
    void endLevel() {
        undo.reset(false);
        // Entities off the map would be reported as leaks at the World's end.
        for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
            if (Entity* entity = liveEntity(theWorld->handleOfSlot(i))) entity->remove();
        }
        delete theWorld;
        theWorld = nullptr;
        editorstate::resetForTests();
    }

    World* previousWorld_;
};

}  // namespace undosteptest
