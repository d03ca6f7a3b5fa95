// The level editor's keyboard and wheel: nudges and deletions of the
// selection, the menus' key commands, undo, the grid, the editing height,
// scrolling, the modes and a few developer commands.

#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/TileOperations.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WHeightSlider.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/map/MapProjection.h"
#include "engine/map/TileFlags.h"
#include "engine/window/KeyState.h"
#include "game/entity/Entity.h"
#include "game/gui/map/WEntityList.h"
#include "game/world/World.h"

namespace editorkeys {

// The toolkit's key codes the frame answers.
constexpr std::uint8_t kDelete = 0x0e;
constexpr std::uint8_t kLeft = 0x18;
constexpr std::uint8_t kRight = 0x19;
constexpr std::uint8_t kUp = 0x1a;
constexpr std::uint8_t kDown = 0x1b;
constexpr std::uint8_t kPageUp = 0x1c;
constexpr std::uint8_t kPageDown = 0x1d;
constexpr std::uint8_t kHome = 0x1e;
constexpr std::uint8_t kEnd = 0x1f;
// F1 to F9 must stay consecutive, since handleKey subtracts kF1 to index kFunctionKeyModes: F4,
// 0x84, gives 3 and picks EntityEditMode.
constexpr std::uint8_t kF1 = 0x81;
constexpr std::uint8_t kF4 = 0x84;
constexpr std::uint8_t kF9 = 0x89;
// The keypad digits must stay consecutive too, as handleKey takes the digit by subtraction: 0x94
// gives 4.
constexpr std::uint8_t kNumpad0 = 0x90;
constexpr std::uint8_t kNumpad9 = 0x99;

/// The editor mode of each of F1 to F9: F8 is a second Level key.
constexpr std::array<std::int32_t, 9> kFunctionKeyModes{
    SelectMode, TileMode, EntityMode, EntityEditMode, AutoGroupMode, ManGroupMode, LevelMode, LevelMode, ZoneMode};

/// The height steps of Home/End and the tile nudge of Ctrl with them.
constexpr std::int32_t kHomeHeightStep = 13;
// Applied as it stands whatever the grid snap, unlike the arrow and page nudges of tiles, which
// move by the snap.
constexpr std::int32_t kHomeTileStep = 12;
/// One map unit and a tenth of it, in world units.
constexpr float kEntityStep = 0.25f;
constexpr float kFineEntityStep = 0.025f;

/// The standard floor tile's box, map units.
constexpr Integer3 kFloorTileSize{6, 1, 6};
// Highest map height a tile's far corner may reach and still count as inside in runDeveloperKey;
// the bound itself is allowed.
constexpr std::int32_t kTopHeight = 255;

}  // namespace editorkeys

// Answers true for whatever key comes in; handleKey's own result decides just whether the map view
// is redrawn.
bool WEditorMain::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    // Escape leaves as Ctrl+Q does, asking first about unsaved changes; one
    // that dropped a field's typed text does only that.
    if (key == controls::kEscapeKey) {
        if (!controls::escapeDroppedTypedText(*this)) tryClose(DialogResult::kCancel);
        return true;
    }
    if (handleKey(key, character, modifiers)) mapView_->invalidate();
    return true;
}

// Ends the scrolling that handleKey started. The modifiers are ignored on purpose of the pairing:
// an arrow pressed plain and released with Ctrl down must still stop its scroll.
bool WEditorMain::onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    (void)modifiers;
    using namespace editorkeys;
    if (key == kLeft) mapView_->setKeyScrollLeft(false);
    if (key == kRight) mapView_->setKeyScrollRight(false);
    if (key == kUp) mapView_->setKeyScrollUp(false);
    if (key == kDown) mapView_->setKeyScrollDown(false);
    return true;
}

bool WEditorMain::onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) {
    (void)point;
    (void)modifiers;
    // The cast drops the fraction toward zero, so a delta of 1.0 moves one level and 0.5 moves
    // none. The sum is handed on without a range check here.
    heightSlider_->setLevel(heightSlider_->getLevel() + static_cast<std::int32_t>(delta));
    return true;
}

// Finds the first entity list among the frame's children, or null. A list already marked for
// deletion is still a child for a while, so it has to be passed over.
WWindow* WEditorMain::entityList() const {
    for (WWindow* child = firstChild(); child != nullptr; child = child->next()) {
        if (dynamic_cast<WEntityList*>(child) != nullptr && !child->hasState(kDeletePending)) return child;
    }
    return nullptr;
}

// Zero would be no usable step and becomes 1, so the keys 0 and 1 have the same effect. The cast
// keeps 16 bits, which is ample for the 0 to 9 that handleKey passes. The display is refreshed
// even with no world.
void WEditorMain::setGridResolution(std::int32_t value) {
    if (value == 0) value = 1;
    if (theWorld != nullptr) theWorld->map.setGridSnap(static_cast<std::uint16_t>(value));
    showGridResolution();
}

// Matches the typed character in lower case, not the key code. It returns nothing, so handleKey
// goes on to treat the same press as a possible command of its own.
void WEditorMain::runDeveloperKey(std::uint8_t character, std::uint16_t modifiers) {
    using namespace editorkeys;
    if (theWorld == nullptr) return;
    MapManager& map = theWorld->map;
    if (character == 'b') {
        // The play area comes as low x, low z, high x, high z in world units, while tiles are
        // placed in map units of 0.25. Multiplying by 4 converts: an edge at 12.5 becomes 50.
        const auto& area = map.getPlayArea();
        const std::int32_t x0 = MapProjection::truncate(area[0] * 4.0f);
        const std::int32_t z0 = MapProjection::truncate(area[1] * 4.0f);
        const std::int32_t x1 = MapProjection::truncate(area[2] * 4.0f);
        const std::int32_t z1 = MapProjection::truncate(area[3] * 4.0f);
        std::vector<MapObjectCore*> outside;
        map.forEachTile([&](MapObjectCore& tile) {
            // A tile is inside only when it lies wholly within the area, edges included. With x0 =
            // 0 and x1 = 48, a tile from 42 to 48 is inside, and one from 43 to 49 is outside.
            const bool inside = tile.position.x >= x0 && tile.farCorner.x <= x1 && tile.position.z >= z0 &&
                                tile.farCorner.z <= z1 && tile.position.y >= 0 && tile.farCorner.y <= kTopHeight;
            const Integer3 size = tile.farCorner - tile.position;
            // The size must match exactly, so walls, props and floor pieces of another size stay
            // unflagged even outside the area.
            if (!inside && size.x == kFloorTileSize.x && size.y == kFloorTileSize.y && size.z == kFloorTileSize.z)
                outside.push_back(&tile);
        });
        // Flagged after the walk: a flag change may refile the tile.
        for (MapObjectCore* tile : outside)
            map.setTileFlags(*tile, static_cast<std::uint16_t>(tile->flags | TileFlag::kExit));
        // The flags were changed directly and not through an undo step, so the undo list is reset,
        // as after the other edits that bypass it.
        undoManager.resetDirty();
        map.rebuildRenderLists();
        invalidate();
    } else if (character == 'e') {
        theWorld->printEntities();
    } else if (character == 'l') {
        theWorld->printLeakedEntities();
    } else if (character == 'r' && modifiers == 0) {
        // This letter asks for no modifiers at all; the other developer letters act whatever the
        // modifiers are.
        map.rebuildRenderLists();
        invalidate();
    } else if (character == 'n' && mapView_->mode == WEditorMap::EditEntities &&
               editorstate::selectedEntities.size() == 1) {
        // Index 0 is valid because the condition above demands exactly one selected entity.
        const EntityHandle next = theWorld->findNextEntityWithSameName(editorstate::selectedEntities[0]);
        pushStep(std::make_unique<OperationSelectEntity>(next, false));
        // The step has changed the selection by now, so it is read again instead of reusing next;
        // if nothing is selected, index 0 must not be touched.
        if (editorstate::selectedEntities.empty()) return;
        Entity* chosen = theWorld->lookup(editorstate::selectedEntities[0]);
        // A failed lookup is recognised by the world's null entity, not by a null pointer. An
        // entity that is off the map has no place to centre on.
        if (chosen != theWorld->getNullEntity() && chosen->isOnMap()) mapView_->centreOn(chosen->worldPosition());
    }
}

// Returns true when the map view should be redrawn. The order decides which command wins: the
// selection's nudges come before plain scrolling, and a Ctrl key that matches nothing falls
// through, so Ctrl+Left with nothing selected scrolls the map.
bool WEditorMain::handleKey(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    using namespace editorkeys;
    const bool ctrl = (modifiers & keymod::kControl) != 0;
    const bool alt = (modifiers & keymod::kAlt) != 0;
    const bool shift = (modifiers & keymod::kShift) != 0;

    runDeveloperKey(character, modifiers);

    if (key == kF4 && ctrl) {
        new WEntityList(this, mapView_);
        return true;
    }

    // The tile commands belong to the two tile modes: in Level or Zone mode they would act unseen.
    const bool tileModes = mapView_->mode == WEditorMap::SelectTiles || mapView_->mode == WEditorMap::PlaceTiles;
    // hasSelectedTiles answers false without a world, which is what lets the next lines use
    // theWorld unchecked. It comes last because it gathers the whole tile selection.
    if (ctrl && tileModes && hasSelectedTiles()) {
        const std::uint16_t snap = theWorld->map.getGridSnap();
        // Tiles move by one grid step to stay on the grid. With a snap of 4, Ctrl+Left moves them
        // by -4 in x; with no snap the step is 1.
        const std::int32_t s = snap == MapManager::kNoGridSnap ? 1 : snap;
        Integer3 offset;
        switch (key) {
            case kDelete:
                pushStep(std::make_unique<OperationDeleteTiles>());
                return true;
            case kLeft:
                offset = Integer3(-s, 0, 0);
                break;
            case kRight:
                offset = Integer3(s, 0, 0);
                break;
            case kUp:
                offset = Integer3(0, 0, s);
                break;
            case kDown:
                offset = Integer3(0, 0, -s);
                break;
            case kPageUp:
                offset = Integer3(0, s, 0);
                break;
            case kPageDown:
                offset = Integer3(0, -s, 0);
                break;
            case kHome:
                offset = Integer3(0, kHomeTileStep, 0);
                break;
            case kEnd:
                offset = Integer3(0, -kHomeTileStep, 0);
                break;
            default:
                break;
        }
        // A zero offset means that no nudge key matched, so the press goes on to the later
        // commands. This relies on a new Integer3 being zero.
        if (offset.x != 0 || offset.y != 0 || offset.z != 0) {
            pushStep(std::make_unique<OperationMoveTiles>(offset));
            return true;
        }
    }

    // Letters are compared as key codes in capitals. These commands work in any mode, because each
    // picks its tile or entity form itself.
    if (ctrl) {
        switch (key) {
            case 'A':
                selectAll();
                return true;
            case 'C':
                copy();
                return true;
            case 'U':
                unselect();
                return true;
            case 'V':
                paste();
                return true;
            case 'X':
                cut();
                return true;
            default:
                break;
        }
    }

    // Entities move by fixed world distances and ignore the grid snap. Home and End are not
    // handled here, so with Ctrl they fall through and change the editing height by 13.
    if (ctrl && inEntityModes() && !editorstate::selectedEntities.empty()) {
        const float e = shift ? kFineEntityStep : kEntityStep;
        Vector3 offset;
        bool move = true;
        switch (key) {
            case kDelete:
                pushStep(std::make_unique<OperationDeleteEntity>());
                return true;
            case kLeft:
                offset = Vector3(-e, 0.0f, 0.0f);
                break;
            case kRight:
                offset = Vector3(e, 0.0f, 0.0f);
                break;
            case kUp:
                offset = Vector3(0.0f, 0.0f, e);
                break;
            case kDown:
                offset = Vector3(0.0f, 0.0f, -e);
                break;
            case kPageUp:
                offset = Vector3(0.0f, e, 0.0f);
                break;
            case kPageDown:
                offset = Vector3(0.0f, -e, 0.0f);
                break;
            default:
                move = false;
                break;
        }
        if (move) {
            pushStep(std::make_unique<OperationMoveEntity>(offset));
            return true;
        }
    }

    if (ctrl) {
        switch (key) {
            case 'N':
                newLevel();
                return true;
            case 'O':
                openMission(false);
                return true;
            case 'Q':
                tryClose(DialogResult::kCancel);
                return true;
            case 'S':
                saveWithBorder();
                return true;
            case 'Y':
                undoManager.redo();
                return true;
            case 'Z':
                undoManager.undo();
                return true;
            default:
                break;
        }
    }

    // Neither digit test returns, since a digit matches nothing further down; a keypad key that
    // also types its digit merely sets the same value twice.
    if (character >= '0' && character <= '9') setGridResolution(character - '0');
    if (key >= kNumpad0 && key <= kNumpad9) setGridResolution(key - kNumpad0);

    // Ctrl+Y and Ctrl+Z have returned above, so with Ctrl and Alt both held the single step wins
    // over the block.
    if (alt && key == 'Y') {
        undoManager.redoBlock();
        return true;
    }
    if (alt && key == 'Z') {
        undoManager.undoBlock();
        return true;
    }

    switch (key) {
        case kLeft:
            // The flag stays set until onKeyRelease clears it; the press itself asks for no
            // redraw.
            mapView_->setKeyScrollLeft(true);
            return false;
        case kRight:
            mapView_->setKeyScrollRight(true);
            return false;
        case kUp:
            mapView_->setKeyScrollUp(true);
            return false;
        case kDown:
            mapView_->setKeyScrollDown(true);
            return false;
        case kPageUp:
            heightSlider_->setLevel(heightSlider_->getLevel() + 1);
            return true;
        case kPageDown:
            heightSlider_->setLevel(heightSlider_->getLevel() - 1);
            return true;
        case kHome:
            heightSlider_->setLevel(heightSlider_->getLevel() + kHomeHeightStep);
            return true;
        case kEnd:
            heightSlider_->setLevel(heightSlider_->getLevel() - kHomeHeightStep);
            return true;
        default:
            break;
    }
    // The range test keeps the array index within 0 to 8.
    if (key >= kF1 && key <= kF9) setMode(kFunctionKeyModes[static_cast<std::size_t>(key - kF1)]);
    return false;
}
