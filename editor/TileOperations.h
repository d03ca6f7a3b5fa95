#pragma once
// The level editor's undo steps on tiles: render flags, the tile selection,
// placing, deleting, moving, and the tile clipboard's cut, copy and paste.
// A step keeps copies of tile records and finds the live instances again by
// unique id; it reaches the map through the World when it runs.

#include <cstdint>
#include <vector>

#include "engine/map/Box3.h"
#include "engine/map/MapObjectCore.h"
#include "engine/math/Integer3.h"
#include "engine/undo/UndoManager.h"

/// Tile records held by value.
using TileRecordList = std::vector<MapObjectCore>;

/// Sets or clears one render flag bit on the selected tiles.
class OperationSetRenderObjectFlag : public UndoOperation {
public:
    OperationSetRenderObjectFlag(std::uint16_t flag, bool set);
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return false; }
    void apply() override;
    void revert() override;

private:
    std::uint16_t flag_;
    bool set_;
    TileRecordList selectedTiles_;
};

/// Replaces the tile selection; hidden duplicates the change deletes come back on revert.
class OperationSelectTiles : public UndoOperation {
public:
    /// Select All: every shown tile.
    OperationSelectTiles();
    /// The tiles of a group; the change is made and undone here so the push makes it again.
    OperationSelectTiles(std::uint16_t group, bool autoTable, bool keepSelection);
    /// The tiles overlapping the box, after the selection when adding; an empty box unselects.
    OperationSelectTiles(const Box3& box, bool add);
    OperationSelectTiles(const TileRecordList& tiles);
    /// A click: the tile alone, or toggled in the selection when adding.
    OperationSelectTiles(const MapObjectCore& tile, bool add);

    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return false; }
    void apply() override;
    void revert() override;

    const TileRecordList& newSelection() const { return newSelection_; }

private:
    TileRecordList previousSelection_;
    TileRecordList newSelection_;
    TileRecordList removedDuplicates_;
};

class OperationPlaceTiles : public UndoOperation {
public:
    /// One tile of the palette at a map position, with a fresh unique id.
    OperationPlaceTiles(std::uint16_t tileId, const Integer3& position);
    /// Area placement: copies with fresh unique ids.
    explicit OperationPlaceTiles(const TileRecordList& tiles);

    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

    const TileRecordList& placedTiles() const { return placedTiles_; }

private:
    TileRecordList placedTiles_;
    TileRecordList removedDuplicates_;
    TileRecordList previousSelection_;
};

/// Deletes the selected tiles.
class OperationDeleteTiles : public UndoOperation {
public:
    OperationDeleteTiles();
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    TileRecordList deletedTiles_;
};

/// Moves the selected tiles by an offset in map units; off the map they are removed.
class OperationMoveTiles : public UndoOperation {
public:
    explicit OperationMoveTiles(const Integer3& offset);
    String name() const override;
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

private:
    void moveBy(const Integer3& offset);

    TileRecordList movedTiles_;
    Integer3 offset_;
};

/// A step that puts the selected tiles into the tile clipboard: it keeps
/// them and what the clipboard held before.
class TileClipboardOperation : public UndoOperation {
public:
    std::int32_t size() const override;

protected:
    TileClipboardOperation();

    TileRecordList selectedTiles_;
    TileRecordList previousClipboard_;
};

/// Moves the selected tiles into the tile clipboard.
class OperationCut : public TileClipboardOperation {
public:
    String name() const override { return String("Cut"); }
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;
};

/// Copies the selected tiles into the tile clipboard.
class OperationCopy : public TileClipboardOperation {
public:
    String name() const override { return String("Copy"); }
    bool isModification() const override { return false; }
    void apply() override;
    void revert() override;
};

/// Places the clipboard, renumbered, with its low corner at a map position.
class OperationPaste : public UndoOperation {
public:
    explicit OperationPaste(const Integer3& position);
    String name() const override { return String("Paste"); }
    std::int32_t size() const override;
    bool isModification() const override { return true; }
    void apply() override;
    void revert() override;

    const TileRecordList& pastedTiles() const { return pastedTiles_; }

private:
    TileRecordList previousSelection_;
    TileRecordList pastedTiles_;
    Integer3 position_;
};
