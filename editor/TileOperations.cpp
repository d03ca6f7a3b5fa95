/*
 * Carries out the level editor's undo steps on tiles: render flags, selection, placing, deleting,
 * moving and the clipboard. A step copies the tile records it needs while it is constructed, so it
 * must be made before the map changes; apply and revert then hand those copies to the World's map.
 * Where placing or selecting makes the map replace tiles, the step empties the map's list of
 * replaced tiles first and collects it afterwards, so that revert can put them back. Without a
 * World the steps leave everything as it is.
 */
#include "editor/TileOperations.h"

#include <algorithm>
#include <limits>

#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "game/world/World.h"

namespace {

/// What the undo budget charges per tile record.
constexpr std::int64_t kTileRecordBytes = 93;

// Looked up at each use instead of being kept in a step, because the World can be recreated and a
// stored pointer would dangle.
MapManager* editedMap() { return theWorld != nullptr ? &theWorld->map : nullptr; }

// The sum is made in 64 bits and capped at the largest 32-bit value, so a huge step cannot turn
// into a negative size. A flag step on two tiles costs 39 + 2 * 93 = 225.
std::int32_t tileStepBytes(std::int64_t base, std::size_t records) {
    const std::int64_t total = base + kTileRecordBytes * static_cast<std::int64_t>(records);
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

TileRecordList selectedTiles() {
    TileRecordList out;
    if (MapManager* map = editedMap()) map->getSelectedTiles(out);
    return out;
}

TileRecordList tileClipboard() {
    TileRecordList out;
    if (MapManager* map = editedMap()) map->getClipboard(out);
    return out;
}

/// Copies that place as new instances: fresh unique ids in list order, no automatic group.
TileRecordList renumbered(const TileRecordList& tiles) {
    TileRecordList out(tiles);
    for (MapObjectCore& tile : out) {
        tile.uniqueId = MapObjectCore::newUniqueId();
        tile.autoGroup = 0;
    }
    return out;
}

// The first match wins: 0x41 is named "Never Pops", since 0x40 is tested before 0x01. A flag with
// none of the listed bits, such as 0x100, gives null, which the caller must handle.
const char* renderFlagWord(std::uint16_t flag) {
    struct Word {
        std::uint16_t bit;
        const char* word;
    };
    // Tested in this order, on the low byte only.
    static constexpr Word kWords[] = {{0x40, "Never Pops"}, {0x20, "Wont take Shadow"},
                                      {0x01, "Etherial"},   {0x04, "Window"},
                                      {0x08, "Cover"},      {0x10, "Climbable"}};
    for (const Word& entry : kWords) {
        if ((flag & 0xFF & entry.bit) != 0) return entry.word;
    }
    return nullptr;
}

}  // namespace

// ---- Render flags ---------------------------------------------------------------

OperationSetRenderObjectFlag::OperationSetRenderObjectFlag(std::uint16_t flag, bool set)
    : flag_(flag), set_(set), selectedTiles_(selectedTiles()) {}

String OperationSetRenderObjectFlag::name() const {
    const char* word = renderFlagWord(flag_);
    if (word == nullptr) return String("Bad Undo Mode");
    return String(set_ ? "Set " : "Clear ") + String(word);
}

std::int32_t OperationSetRenderObjectFlag::size() const { return tileStepBytes(39, selectedTiles_.size()); }

// The flag goes to whatever the map has selected at this moment, while revert restores the tiles
// copied in the constructor. The two cover the same tiles only if the selection is still the one
// the step was made with.
void OperationSetRenderObjectFlag::apply() {
    if (MapManager* map = editedMap()) map->setFlagOnSelection(flag_, set_);
}

void OperationSetRenderObjectFlag::revert() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    // The copies carry the flags as they were.
    map->removeTiles(selectedTiles_);
    map->placeTiles(selectedTiles_, Integer3(), true);
}

// ---- Selection ------------------------------------------------------------------

OperationSelectTiles::OperationSelectTiles() : previousSelection_(selectedTiles()) {
    if (MapManager* map = editedMap()) map->collectTiles(newSelection_);
}

// Finds the group's tiles by really selecting them on the map, notes the resulting selection and
// the tiles replaced on the way, then undoes it. The step's own apply makes the selection again
// from the noted list.
OperationSelectTiles::OperationSelectTiles(std::uint16_t group, bool autoTable, bool keepSelection)
    : previousSelection_(selectedTiles()) {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->clearReplacedTiles();
    map->selectTilesInGroup(group, autoTable, keepSelection);
    map->getReplacedTiles(removedDuplicates_);
    map->getSelectedTiles(newSelection_);
    // Must come after both lists are filled, since it places back what removedDuplicates_ holds.
    revert();
}

// When adding, the box's tiles are collected into a list that already holds the previous
// selection; otherwise the list starts empty.
OperationSelectTiles::OperationSelectTiles(const Box3& box, bool add) : previousSelection_(selectedTiles()) {
    if (add) newSelection_ = previousSelection_;
    if (MapManager* map = editedMap()) map->collectTilesInBox(box, newSelection_);
}

OperationSelectTiles::OperationSelectTiles(const TileRecordList& tiles)
    : previousSelection_(selectedTiles()), newSelection_(tiles) {}

OperationSelectTiles::OperationSelectTiles(const MapObjectCore& tile, bool add) : previousSelection_(selectedTiles()) {
    // A tile already selected is listed twice when adding, and so toggled off.
    if (add) newSelection_ = previousSelection_;
    newSelection_.push_back(tile);
}

// An empty new selection is how a step clears the selection, hence the other name.
String OperationSelectTiles::name() const { return String(newSelection_.empty() ? "UnSelect Tiles" : "Select Tiles"); }

std::int32_t OperationSelectTiles::size() const {
    return tileStepBytes(52, previousSelection_.size() + newSelection_.size() + removedDuplicates_.size());
}

void OperationSelectTiles::apply() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->clearReplacedTiles();
    map->selectOnlyTiles(newSelection_);
    // Collected anew on each apply: the group constructor or an earlier apply may have left
    // records here, and keeping them would list tiles twice.
    removedDuplicates_.clear();
    map->getReplacedTiles(removedDuplicates_);
}

void OperationSelectTiles::revert() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->selectOnlyTiles(previousSelection_);
    map->placeTiles(removedDuplicates_, Integer3(), false);
}

// ---- Placing and deleting -------------------------------------------------------

OperationPlaceTiles::OperationPlaceTiles(std::uint16_t tileId, const Integer3& position)
    : previousSelection_(selectedTiles()) {
    MapObjectCore record;
    record.tileId = tileId;
    record.position = position;
    // The id is drawn here and not in apply, so a redo places the tile under the same id.
    record.uniqueId = MapObjectCore::newUniqueId();
    // Placement gives the instance the record's flags: a new instance starts
    // with its tile's, as one loaded from a level does.
    MapManager* map = editedMap();
    // With tile id 0, no map or a tile that is not found, the record keeps its default flags.
    if (const Tile* tile = map != nullptr && tileId != 0 ? map->getLoadedTile(tileId) : nullptr)
        record.flags = static_cast<std::uint16_t>(tile->flags & TileFlag::kTileBits);
    placedTiles_.push_back(record);
}

// The given list stays as it is; the step owns renumbered copies, whose ids hold through undo and
// redo.
OperationPlaceTiles::OperationPlaceTiles(const TileRecordList& tiles)
    : placedTiles_(renumbered(tiles)), previousSelection_(selectedTiles()) {}

String OperationPlaceTiles::name() const { return String(placedTiles_.size() == 1 ? "Place Tile" : "Place Tiles"); }

std::int32_t OperationPlaceTiles::size() const {
    return tileStepBytes(52, placedTiles_.size() + removedDuplicates_.size() + previousSelection_.size());
}

void OperationPlaceTiles::apply() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->clearReplacedTiles();
    map->clearSelection();
    map->placeTiles(placedTiles_, Integer3(), true);
    removedDuplicates_.clear();
    map->getReplacedTiles(removedDuplicates_);
}

// Undoes apply backwards: the placed tiles leave, then the ones they replaced return. The
// selection comes last because it may name tiles that have only just been put back.
void OperationPlaceTiles::revert() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->removeTiles(placedTiles_);
    map->placeTiles(removedDuplicates_, Integer3(), false);
    map->selectOnlyTiles(previousSelection_);
}

OperationDeleteTiles::OperationDeleteTiles() : deletedTiles_(selectedTiles()) {}

String OperationDeleteTiles::name() const { return String(deletedTiles_.size() == 1 ? "Delete Tile" : "Delete Tiles"); }

std::int32_t OperationDeleteTiles::size() const { return tileStepBytes(20, deletedTiles_.size()); }

// Removes the tiles copied at construction, whatever is selected by now; revert places the same
// records again.
void OperationDeleteTiles::apply() {
    if (MapManager* map = editedMap()) map->removeTiles(deletedTiles_);
}

void OperationDeleteTiles::revert() {
    if (MapManager* map = editedMap()) map->placeTiles(deletedTiles_, Integer3(), true);
}

// ---- Moving ---------------------------------------------------------------------

OperationMoveTiles::OperationMoveTiles(const Integer3& offset) : movedTiles_(selectedTiles()), offset_(offset) {}

String OperationMoveTiles::name() const { return String(movedTiles_.size() == 1 ? "Move Tile" : "Move Tiles"); }

std::int32_t OperationMoveTiles::size() const { return tileStepBytes(32, movedTiles_.size()); }

// The map is given the records while they still hold the old positions, and only then are they
// shifted. For an offset of (2, 0, -1), a tile at (10, 0, 5) is recorded at (12, 0, 4), where the
// next call expects it.
void OperationMoveTiles::moveBy(const Integer3& offset) {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->moveTiles(movedTiles_, offset);
    // The map leaves the list alone: the copies must say where the tiles stand now.
    for (MapObjectCore& tile : movedTiles_) {
        tile.position += offset;
        // Both corners shift together, so the recorded extent keeps its size.
        tile.farCorner += offset;
    }
}

void OperationMoveTiles::apply() { moveBy(offset_); }

// Works from the records as apply left them: adding (-2, 0, 1) to (12, 0, 4) gives exactly (10, 0,
// 5) again, as integers do not round.
void OperationMoveTiles::revert() { moveBy(Integer3(-offset_.x, -offset_.y, -offset_.z)); }

// ---- Clipboard ------------------------------------------------------------------

TileClipboardOperation::TileClipboardOperation()
    : selectedTiles_(selectedTiles()), previousClipboard_(tileClipboard()) {}

// Counts both lists a clipboard step keeps: the tiles selected and the clipboard's contents from
// when it was made.
std::int32_t TileClipboardOperation::size() const {
    return tileStepBytes(36, selectedTiles_.size() + previousClipboard_.size());
}

// The same records serve as removal list and as new clipboard, so a cut tile stays available to
// paste and to revert.
void OperationCut::apply() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->removeTiles(selectedTiles_);
    map->setClipboard(selectedTiles_);
}

// Two things changed, so two are restored: the tiles in the level and the earlier clipboard.
void OperationCut::revert() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->placeTiles(selectedTiles_, Integer3(), true);
    map->setClipboard(previousClipboard_);
}

// The level's tiles are not touched; only the clipboard changes hands, and revert gives it back
// its earlier contents.
void OperationCopy::apply() {
    if (MapManager* map = editedMap()) map->setClipboard(selectedTiles_);
}

void OperationCopy::revert() {
    if (MapManager* map = editedMap()) map->setClipboard(previousClipboard_);
}

// The clipboard is read once, here, so a later cut or copy does not change what a redo pastes. Two
// pastes of one clipboard are two steps with different ids.
OperationPaste::OperationPaste(const Integer3& position)
    : previousSelection_(selectedTiles()), pastedTiles_(renumbered(tileClipboard())), position_(position) {}

std::int32_t OperationPaste::size() const { return tileStepBytes(49, previousSelection_.size() + pastedTiles_.size()); }

void OperationPaste::apply() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    // Cleared before pasting; the constructor's copy of the old selection lets revert bring it
    // back.
    map->clearSelection();
    map->pasteTiles(pastedTiles_, position_, true);
}

void OperationPaste::revert() {
    MapManager* map = editedMap();
    if (map == nullptr) return;
    map->removeTiles(pastedTiles_);
    map->selectOnlyTiles(previousSelection_);
}
