#pragma once
// One 256 x 256-unit square of the map's region grid: it owns the tile
// instances whose near corner lies in it, lists the entities linked into it,
// and splits its square into 32 x 32 cells of 8 x 8 units, each listing every
// object (tile instance or entity core) whose rectangle covers it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/image/Rect.h"
#include "engine/map/Box3.h"
#include "engine/map/MapBoxIndex.h"
#include "engine/map/MapCellBox.h"
#include "engine/map/UnfilledAllocator.h"

class BIStream;
class BOStream;
class MapEntity;
class MapManager;
class MapSearch;
class MapObjectCore;

/// A run of a region's object slots: read-only, and good only until the
/// region's next link or unlink.
class CellObjects {
public:
    using value_type = MapObjectCore*;
    using const_iterator = MapObjectCore* const*;
    using iterator = const_iterator;

    CellObjects(const_iterator first, std::size_t count) : first_(first), count_(count) {}

    const_iterator begin() const { return first_; }
    const_iterator end() const { return first_ + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    MapObjectCore* operator[](std::size_t i) const { return first_[i]; }
    MapObjectCore* front() const { return first_[0]; }

    friend bool operator==(const CellObjects& a, const std::vector<MapObjectCore*>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    const_iterator first_;
    std::size_t count_;
};

/// One 8 x 8-unit column of a region: its objects in linking order.
struct MapCell {
    CellObjects objects;

    std::int32_t count() const { return static_cast<std::int32_t>(objects.size()); }
};

/// What the drawing passes look through: a screen rectangle and an extra
/// screen offset added to the objects' rectangles.
struct MapView {
    Rect rect;
    Point offset;
};

/// A half-open range of cells of one region; empty when x0 >= x1 or z0 >= z1.
struct CellRange {
    std::int32_t x0 = 0;
    std::int32_t z0 = 0;
    std::int32_t x1 = 0;
    std::int32_t z1 = 0;

    bool isEmpty() const { return x0 >= x1 || z0 >= z1; }
};

class MapRegion {
public:
    static constexpr std::int32_t kSize = 256;    ///< map units per side
    static constexpr std::int32_t kCellSize = 8;  ///< map units per cell side
    static constexpr std::int32_t kCells = 32;    ///< cells per side
    /// Tile sizes are bytes: an instance reaches up to 255 units past its region.
    static constexpr std::int32_t kTileReach = 512;

    MapRegion(MapManager* manager, std::int32_t originX, std::int32_t originY, std::int32_t originZ);
    ~MapRegion();
    MapRegion(const MapRegion&) = delete;
    MapRegion& operator=(const MapRegion&) = delete;

    /// Deletes every tile instance and empties the tile and entity lists. The
    /// cells are left alone: only for a region about to go or to be read.
    void clear();

    // Linking.
    /// Appends an owned tile instance, links it into the cells of every region
    /// under it and runs the intersection check for it; answers the number of
    /// objects found overlapping it. Null is ignored (0).
    std::int32_t addTile(MapObjectCore* tile);
    /// Links the entity's core into this region's cells under the footprint
    /// (x0, z0, x1, z1 used) and appends the entity to the entity list.
    void addObject(MapEntity* entity, const Box3& footprint);
    /// Unlinks the entity's core from the cells under the footprint and
    /// removes every occurrence of the entity from the entity list.
    void removeObject(MapEntity* entity, const Box3& footprint);
    /// removeObject under the old footprint then addObject under the new one,
    /// in one pass: a cell under both keeps its slot count, the entity's link
    /// in it moves to the end.
    void relinkObject(MapEntity* entity, const Box3& from, const Box3& to);
    /// Appends the object to every cell of this region under the rectangle.
    void linkCells(MapObjectCore* object, std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1);
    /// Removes the object's first occurrence from every cell under the rectangle.
    void unlinkCells(MapObjectCore* object, std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1);
    /// Takes the object's flags again into the cells' packed copies under the
    /// rectangle it was linked under (MapManager::refreshTileFlags).
    void refreshCellFlags(const MapObjectCore* object, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                          std::int32_t z1);

    // Queries.
    /// Runs the search over the cells under its box or along its segment.
    void search(MapSearch& search);
    /// Appends copies of the shown tile instances overlapping the box; answers how many.
    std::int32_t collectTilesInBox(const Box3& box, std::vector<MapObjectCore>& out) const;
    /// Appends copies of all shown tile instances; answers how many.
    std::int32_t collectTiles(std::vector<MapObjectCore>& out) const;
    /// Appends the tile instances whose screen rectangle meets the view.
    void getVisibleTiles(const MapView& view, std::vector<MapObjectCore*>& out) const;
    /// Appends the cores of the entities on screen, each once per frame stamp,
    /// giving each the auto group of the floor under it.
    void getVisibleEntities(const MapView& view, std::vector<MapObjectCore*>& out, std::int32_t frameStamp);
    /// Appends the tile-instance pointers (to gather the whole map).
    void appendTiles(std::vector<MapObjectCore*>& out) const;

    // Storage ("<region>" record, written as version 8, read for 1 to 8).
    void write(BOStream& out) const;
    void read(BIStream& in);

    /// The cell range of the rectangle in this region (empty when outside).
    CellRange cellRange(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1) const;

    /// The cell's objects, read from its packed slots (see CellObjects).
    MapCell cell(std::int32_t cx, std::int32_t cz) const {
        const CellSpan& span = spans_[static_cast<std::size_t>(cx * kCells + cz)];
        return MapCell{CellObjects(packedObjects_.data() + span.start, span.count)};
    }

    MapManager* manager() const { return manager_; }
    std::int32_t originX() const { return originX_; }
    std::int32_t originY() const { return originY_; }
    std::int32_t originZ() const { return originZ_; }

    /// Owned tile instances, in the order added (depth order after a read).
    /// Editing may leave null slots briefly; compactTiles removes them.
    std::vector<MapObjectCore*>& tiles() { return tiles_; }
    const std::vector<MapObjectCore*>& tiles() const { return tiles_; }
    /// Drops null slots from the tile list, keeping the order.
    void compactTiles();

    std::int32_t selectedCount() const { return selectedCount_; }
    void setSelectedCount(std::int32_t count) { selectedCount_ = count; }

    /// For tests: whether every cell's slots lie inside the slot array and
    /// apart from every other cell's, list its objects in linking order under
    /// link ranges that hold the cell, with their boxes and flags, and (with
    /// no links made by hand) whether every entity of the entity list is in
    /// each cell it was linked into.
    bool packedSlotsAreSound() const;

    /// Entities linked into the region, in linking order.
    const std::vector<MapEntity*>& entities() const { return entities_; }
    std::int32_t entityCount() const { return static_cast<std::int32_t>(entities_.size()); }

private:
    /// Removes every entity-list entry of the entity from index `from` on,
    /// keeping the others in order; none may lie before `from`.
    void dropEntityEntries(const MapEntity* entity, std::size_t from);
    void walkCells(MapSearch& search, const CellRange& range, const CellQuery* query);
    void walkLine(MapSearch& search, const CellQuery* query);
    void walkPacked(MapSearch& search, const CellRange& range, const CellQuery& query);
    /// walkPacked for a box over a few cells: each object chosen and tested in one pass.
    void walkSmall(MapSearch& search, const CellRange& range, const CellQuery& query);
    void walkIndexed(MapSearch& search, const CellRange& range, const CellQuery& query);
    /// Tests, or stamps and collects, the candidates in order; the walk
    /// ends after the cell in which the stop flag was set.
    static void runCandidates(MapSearch& search, std::vector<MapObjectCore*>* hits,
                              const MapWalkCandidates& candidates);
    /// The box index, rebuilt when the tiles' links have been still for a few searches; false while not.
    bool boxIndexReady();
    void markBoxIndexStale();
    /// Before the object is linked into or out of cells: a tile moves the box
    /// index out of date, an entity outside the entity links leaves loose links.
    void noteLinkChange(const MapObjectCore* object);
    void buildBoxIndex();
    /// The entities of the cells in the range, each at its first cell in the
    /// walk's order, in the order a walk of the cells would meet them.
    void walkEntities(MapSearch& search, const CellRange& range);
    bool visitCell(MapSearch& search, std::int32_t cx, std::int32_t cz, const CellQuery* query);
    /// The packed pre-filter of a search whose kind only hits objects overlapping its volume.
    CellQuery queryOf(const MapSearch& search) const;
    /// Whether the packed cells under the range are cheaper to walk than the box index.
    bool fewSlotsUnder(const CellRange& range) const;
    bool isShown(const MapObjectCore& tile) const;

    // The cells' lists: each cell's objects with a packed copy of each box
    // and tile flags (a tile's box changes only with a relink, its flags
    // through MapManager::setTileFlags), all cells of the region in one array
    // so a walk reads memory in order and rejects objects without reading
    // them, and a relink touches no list of its own. A cell has a span of slots with room to grow; a
    // full cell moves to the end. The array is rebuilt in cell order when the
    // slots left behind outnumber the live ones, and by a search once enough
    // cells have moved.
    struct CellSpan {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };
    /// The object's first place in the cell's slots; the cell's count when absent.
    std::size_t slotOf(std::size_t cellIndex, const MapObjectCore* object) const;
    void packLink(std::size_t cellIndex, MapObjectCore* object, const CellRange& linked, std::uint64_t link);
    void packUnlink(std::size_t cellIndex, std::size_t position);
    /// relinkObject's cheap case: the same cells, and the entity already last
    /// in each and in the entity list; false (nothing done) otherwise.
    bool renewLastLink(MapEntity* entity, const CellRange& old, const CellRange& r);
    /// packUnlink then packLink in one cell whose slot count stays.
    void packRelink(std::size_t cellIndex, std::size_t position, MapObjectCore* object, const CellRange& linked,
                    std::uint64_t link);
    void repack();
    /// What the packed copies decide for a search, and where its hits go.
    struct PackedRules {
        MapBoxIndex::Rules rules;
        std::vector<MapObjectCore*>* hits = nullptr;
    };
    static PackedRules packedRules(MapSearch& search);

    /// The screen rectangles of the tile instances, packed for the visible-
    /// tile pass; good while the tile list equals rectTiles_ and no tile's
    /// rectangle changed (tileExtentsEpoch).
    void packScreenRects() const;

    // What every search and relink reads comes first, in a few cache lines;
    // the per-cell arrays (tens of kilobytes) come last: a map holds hundreds
    // of regions and a step's searches meet several of them.
    MapManager* manager_;
    std::int32_t originX_;
    std::int32_t originY_;
    std::int32_t originZ_;
    /// An object other than a tile instance was linked by hand, not as an
    /// entity: the box searches walk the cells, which list it.
    bool looseLinks_ = false;
    bool linkingEntity_ = false;
    /// A tile was linked, unlinked or given new flags since the index was built.
    bool boxIndexStale_ = true;
    /// Box searches since the last tile change.
    std::int32_t staleSearches_ = 0;
    /// The slots: boxes in one array (what a walk reads), objects beside
    /// them (read only for the boxes that pass).
    std::vector<CellBox, UnfilledAllocator<CellBox>> packedBoxes_;
    std::vector<MapObjectCore*, UnfilledAllocator<MapObjectCore*>> packedObjects_;
    /// Beside each slot: when the link was made and its range's end (linkorder).
    std::vector<std::uint64_t, UnfilledAllocator<std::uint64_t>> packedLinks_;
    std::size_t packedLive_ = 0;
    /// Cells moved to the end since the last rebuild: their slots are out of walking order.
    std::size_t packedMoves_ = 0;
    std::vector<MapEntity*> entities_;
    /// Beside each entity, the cells it was linked into.
    std::vector<CellRange> entityCells_;
    /// Beside each entity, when it was linked (linkorder).
    std::vector<std::uint64_t> entityLinks_;
    std::vector<MapObjectCore*> tiles_;
    std::int32_t selectedCount_ = 0;
    /// The arrays the last repack left behind, kept for the next one.
    std::vector<CellBox, UnfilledAllocator<CellBox>> spareBoxes_;
    std::vector<MapObjectCore*, UnfilledAllocator<MapObjectCore*>> spareObjects_;
    std::vector<std::uint64_t, UnfilledAllocator<std::uint64_t>> spareLinks_;
    MapBoxIndex boxIndex_;
    /// packScreenRects' tile list, tiles and rectangles.
    mutable std::vector<MapObjectCore*> rectTiles_;
    mutable std::vector<MapObjectCore*> rectObjects_;
    mutable std::vector<Rect> rects_;
    mutable std::uint64_t rectsEpoch_ = 0;
    mutable bool rectsPacked_ = false;
    std::array<CellSpan, kCells * kCells> spans_{};
    std::array<std::uint32_t, kCells * kCells> capacities_{};
};

/// A count that changes whenever a tile instance is linked into or out of any
/// region's cells (a tile's box changes only with a relink).
std::uint64_t tileLinkEpoch();

/// A count that changes whenever any region is made or cleared, or an object
/// is linked into, out of or again into cells (entities included), or the
/// cells' copy of a tile's flags is renewed: what a walk of the cells hands a
/// search stays the same while it does not. An object leaves the cells before
/// it goes, so pointers a walk met stay good as long as the count.
std::uint64_t mapContentsEpoch();

/// Puts the objects into drawing order, back to front.
void sortByDepth(std::vector<MapObjectCore*>& objects);
/// sortByDepth, then numbers drawOrder 1, 2, 3 ... in the resulting order.
void sortAndNumber(std::vector<MapObjectCore*>& objects);
/// True when a is drawn before b.
bool compareDepth(const MapObjectCore& a, const MapObjectCore& b, bool relaxed);
