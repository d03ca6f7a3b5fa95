/*
 * Keeps the contents of a map: a grid of regions holding the tiles, tables that turn 16-bit ids
 * into tile files and sprites, and the play area. Building a grid empties the map first and then
 * fills each cell with a region, while resizing carries over the regions that lie in both the old
 * and the new extent. The tile names and loaded tiles are two tables sharing one index, so they
 * must grow together. Id 0 means none in the tile and sprite tables, which is why clearing puts a
 * placeholder back into each.
 */
#include "engine/map/MapManager.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapFileConstants.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/Tile.h"
#include "engine/math/Saturate.h"
#include "engine/render/Render.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"

namespace {

constexpr std::size_t kReservedTiles = 2000;
// Ids are 16-bit: the tables never grow past 65536 entries.
constexpr std::size_t kMaxIds = 65536;

// Grid cells, with x1 and z1 just past the last one. They are 64 bits wide so that rounding a box
// edge near the 32-bit limit up cannot overflow.
struct GridExtent {
    std::int64_t x0, z0, x1, z1;
};

GridExtent extentOf(const Box3& box) {
    // Cells are 256 map units wide. The low edge rounds down and the high edge up, so partly
    // covered cells are included: x from -10 to 300 gives cells -1 up to, but not including, 2.
    return GridExtent{std::int64_t{box.x0} >> 8, std::int64_t{box.z0} >> 8, (std::int64_t{box.x1} + 255) >> 8,
                      (std::int64_t{box.z1} + 255) >> 8};
}

bool extentFits(const GridExtent& e) {
    if (e.x0 < -mapfile::kMaxGridCoordinate || e.z0 < -mapfile::kMaxGridCoordinate) return false;
    if (e.x1 > mapfile::kMaxGridCoordinate || e.z1 > mapfile::kMaxGridCoordinate) return false;
    // Rounding can still leave nothing, and an empty or reversed extent must not reach the area
    // test, where two negative sides would give a positive product.
    if (e.x1 <= e.x0 || e.z1 <= e.z0) return false;
    return (e.x1 - e.x0) * (e.z1 - e.z0) <= mapfile::kMaxRegions;
}

}  // namespace

MapManager::MapManager() {
    levelVisibility_.fill(0xFF);
    tiles_.reserve(kReservedTiles);
    autoGroups_.clear();
    // Puts the placeholders into slot 0 of the tables, so id 0 is valid from the start.
    clear();
}

MapManager::~MapManager() {
    // The World frees the contents first; doing it again costs nothing and
    // keeps a forgotten call from leaking the regions.
    freeContents();
    // Takes this map out of the render's back pointer, which would otherwise outlive the map. It
    // comes after freeContents, which still needs the render to purge its caches.
    setRender(nullptr);
}

// ---- Contents and grid ------------------------------------------------------

void MapManager::freeContents() {
    // Taken out of the grid first: a dying region unlinks its tiles from the
    // regions still in the grid, and none of these is.
    std::vector<std::unique_ptr<MapRegion>> dying = std::move(regions_);
    // With the list empty, getRegion answers null for every cell while the regions are being
    // destroyed.
    regions_.clear();
    drawnObjects_.clear();
    // The regions go while the tile and sprite tables still stand; those are emptied only
    // afterwards.
    dying.clear();
    tiles_.clear();
    tileFiles_.clear();
    sprites_.clear();
    spriteIds_.clear();
    heldObject_.reset();
    discardRenderState();
    if (render_) purgeRenderCaches();
}

void MapManager::resetSpriteTable() {
    spriteIds_.clear();
    sprites_.clear();
    // The empty name is entered with id 0, so asking for it returns at once and never tries to
    // open a file.
    spriteIds_.emplace(String(), std::uint16_t{0});
    sprites_.push_back(makeRef<Sprite>());
}

void MapManager::clear() {
    // Empties the tables, so the slot 0 entries below have to be added after it.
    freeContents();
    // A mission's encounter flag and view never reach the next mission.
    encounter_ = 0;
    cameraPosition_ = Vector3();
    viewHeight_ = 0.0f;
    // Name and tile are added as a pair. Since slot 0 is taken, the first real tile file gets id
    // 1, and 0 is free to mean not found or not added.
    tileFiles_.push_back(String());
    tiles_.push_back(makeRef<Tile>());
    resetSpriteTable();
    rebuildRenderLists();
}

void MapManager::setBounds(const Box3& box) {
    bounds_ = box;
    // The height of the given box is ignored: a map is one layer of cells, 0 to 256.
    bounds_.y0 = 0;
    bounds_.y1 = 256;
    const GridExtent e = extentOf(box);
    // Kept in 32 bits (an absurd box saturates); createGrid refuses extents
    // beyond the grid's range before any region is made.
    gridX0_ = saturateToInt32(e.x0);
    gridZ0_ = saturateToInt32(e.z0);
    gridX1_ = saturateToInt32(e.x1);
    gridZ1_ = saturateToInt32(e.z1);
    gridY0_ = 0;
    gridY1_ = 1;
}

std::int32_t MapManager::gridRegionCount() const {
    // Widened before subtracting, since two saturated edges can lie further apart than 32 bits can
    // hold.
    const std::int64_t w = std::int64_t{gridX1_} - gridX0_;
    const std::int64_t h = std::int64_t{gridZ1_} - gridZ0_;
    const std::int64_t d = std::int64_t{gridY1_} - gridY0_;
    if (w <= 0 || h <= 0 || d <= 0) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(w * h * d, INT32_MAX));
}

void MapManager::createGrid(const Box3& box) {
    // A box less than one unit wide in x or z is ignored. This and the range test come before
    // anything is freed, so a refused box leaves the current map untouched.
    if (std::int64_t{box.z1} - box.z0 < 1 || std::int64_t{box.x1} - box.x0 < 1) return;
    if (!extentFits(extentOf(box))) {
        reportWarning("map/map_manager", 200, "Map bounds (%d, %d)-(%d, %d) are outside the region grid's range",
                      box.x0, box.z0, box.x1, box.z1);
        return;
    }
    freeContents();
    clear();
    setBounds(box);
    // Makes empty slots only; createMissingRegions puts a region into each of them.
    regions_.resize(static_cast<std::size_t>(gridRegionCount()));
    manualGroups_.resize(kManualGroupCount);
    createMissingRegions();
    autoGroups_.clear();
    autoGroupMarks_.clear();
}

void MapManager::createMissingRegions() {
    const std::int32_t w = gridX1_ - gridX0_;
    // Also keeps the remainder and division below from running with a width of zero.
    if (w <= 0) return;
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        if (regions_[i]) continue;
        // Slots run along x first, then z. With a width of 3, gridX0_ -1 and gridZ0_ 0, slot 4 is
        // cell (0, 1).
        const std::int32_t gx = static_cast<std::int32_t>(i % static_cast<std::size_t>(w)) + gridX0_;
        const std::int32_t gz = static_cast<std::int32_t>(i / static_cast<std::size_t>(w)) + gridZ0_;
        regions_[i] = std::make_unique<MapRegion>(this, gx * MapRegion::kSize, 0, gz * MapRegion::kSize);
    }
}

// Changes the extent while keeping the tiles of the regions common to both grids. Regions outside
// the new extent are destroyed along with their contents.
void MapManager::resizeGrid(const Box3& box) {
    const bool noWidth = std::int64_t{box.x1} - box.x0 < 1;
    const bool noHeight = std::int64_t{box.y1} - box.y0 < 1;
    if (noWidth || noHeight) {
        // A new empty map of those bounds: every tile goes. Never silently,
        // since a new map's bounds have no height.
        const bool recreates = noHeight && !noWidth && std::int64_t{box.z1} - box.z0 >= 1 && extentFits(extentOf(box));
        if (recreates) reportWarning("map/map_manager", __LINE__, "resizeGrid: empty height, map recreated");
        createGrid(box);
        return;
    }
    // Tested before the regions are moved out, so a refusal loses nothing.
    if (!extentFits(extentOf(box))) {
        reportWarning("map/map_manager", 240, "Map bounds (%d, %d)-(%d, %d) are outside the region grid's range",
                      box.x0, box.z0, box.x1, box.z1);
        return;
    }
    // setBounds overwrites these edges, and the old ones are still needed to find each region's
    // former slot.
    const std::int32_t oldX0 = gridX0_, oldZ0 = gridZ0_, oldX1 = gridX1_, oldZ1 = gridZ1_;
    const bool oldHasLayer0 = gridY0_ <= 0 && 0 < gridY1_;
    std::vector<std::unique_ptr<MapRegion>> old = std::move(regions_);
    regions_.clear();
    setBounds(box);
    regions_.resize(static_cast<std::size_t>(gridRegionCount()));

    const std::int64_t oldWidth = std::int64_t{oldX1} - oldX0;
    const std::int32_t width = gridX1_ - gridX0_;
    for (std::int32_t gz = gridZ0_; gz < gridZ1_; ++gz) {
        for (std::int32_t gx = gridX0_; gx < gridX1_; ++gx) {
            auto& slot = regions_[static_cast<std::size_t>((gz - gridZ0_) * width + (gx - gridX0_))];
            if (oldHasLayer0 && gx >= oldX0 && gx < oldX1 && gz >= oldZ0 && gz < oldZ1) {
                // The slot the cell had in the old grid. If that grid began at (0, 0) and was 2
                // wide, cell (1, 1) is taken from slot 3, wherever it lands in the new one.
                const std::int64_t index = (std::int64_t{gz} - oldZ0) * oldWidth + (std::int64_t{gx} - oldX0);
                // The old list can be shorter than its edges suggest: clear empties the regions
                // without resetting the grid edges itself.
                if (index >= 0 && static_cast<std::size_t>(index) < old.size())
                    slot = std::move(old[static_cast<std::size_t>(index)]);
            }
            // Cells that are new, or whose old slot was empty, get a fresh region, so no slot
            // stays null.
            if (!slot) slot = std::make_unique<MapRegion>(this, gx * MapRegion::kSize, 0, gz * MapRegion::kSize);
        }
    }
    // The regions left over unlink their tiles from the kept ones as they go.
    old.clear();
    rebuildRenderLists();
}

// bounds_ goes in by reference and is read again after the map has been cleared, so clearing must
// leave it alone.
void MapManager::recreateGrid() { createGrid(bounds_); }

void MapManager::setRender(Render* render) {
    // The render's back pointer names the map drawing through it.
    if (render_ && render_->map() == this) render_->setMap(nullptr);
    // The drawing state keeps the render of the last frame: that reference
    // goes with the map's own, so a render released here is really released.
    if (renderState_ != nullptr && renderState_->render.get() != render) renderState_->render = Ref<Render>();
    render_ = Ref<Render>::share(render);
    if (render_) render_->setMap(this);
    if (render_) purgeRenderCaches();
}

// ---- Regions ----------------------------------------------------------------

MapRegion* MapManager::getRegion(std::int32_t gx, std::int32_t gz) const {
    // The low edges belong to the grid and the high ones do not. Callers must expect null for
    // anything outside.
    if (gx < gridX0_ || gx >= gridX1_ || gz < gridZ0_ || gz >= gridZ1_) return nullptr;
    const std::int64_t index =
        (std::int64_t{gridX1_} - gridX0_) * (std::int64_t{gz} - gridZ0_) + (std::int64_t{gx} - gridX0_);
    // The edges alone do not prove that the slot exists, because the region list may be empty
    // while they still describe a grid.
    if (index < 0 || static_cast<std::uint64_t>(index) >= regions_.size()) return nullptr;
    return regions_[static_cast<std::size_t>(index)].get();
}

// The shift rounds down for negative positions too: x = -1 belongs to cell -1, where a division
// would give 0.
MapRegion* MapManager::getRegionAt(std::int32_t x, std::int32_t z) const { return getRegion(x >> 8, z >> 8); }

void MapManager::sortRegions(Status& status) {
    status.setText("Sorting...");
    std::vector<MapObjectCore*> all;
    const std::size_t count = regions_.size();
    for (std::size_t i = 0; i < count; ++i) {
        status.setFraction(static_cast<float>(i) / static_cast<float>(count));
        if (regions_[i]) regions_[i]->appendTiles(all);
    }
    // All regions' tiles are gathered into one list first, so the sorting and numbering run across
    // the whole map and not per region.
    sortAndNumber(all);
}

std::int32_t MapManager::collectTilesInBox(const Box3& box, std::vector<MapObjectCore>& out) const {
    std::int32_t count = 0;
    for (const auto& region : regions_) {
        if (region) count += region->collectTilesInBox(box, out);
    }
    return count;
}

std::int32_t MapManager::collectTiles(std::vector<MapObjectCore>& out) const {
    std::int32_t count = 0;
    for (const auto& region : regions_) {
        if (region) count += region->collectTiles(out);
    }
    return count;
}

// ---- Tile table -------------------------------------------------------------

Ref<File> MapManager::openTileStream(const String& name) const {
    return fileManager().openRef(name, mapfile::kReadMode);
}

std::uint16_t MapManager::addTileFile(const String& name) {
    // Beyond this size an index would no longer fit the 16-bit id and would wrap round to one
    // already in use.
    if (tileFiles_.size() >= kMaxIds) {
        reportWarning("map/map_manager", 330, "Too many tile files: %s not added", name.c_str());
        return 0;
    }
    tileFiles_.push_back(name);
    Ref<Tile> tile;
    if (Ref<File> file = openTileStream(name)) {
        BIStream in(true, file.get());
        tile = makeRef<Tile>();
        tile->read(in);
        // A tile that was read only in part is dropped rather than kept half filled.
        if (in.failed()) tile.reset();
    }
    // Added even when null, which keeps both tables in step. The name still gets its id, and
    // getLoadedTile can try the file again later.
    tiles_.push_back(std::move(tile));
    return static_cast<std::uint16_t>(tileFiles_.size() - 1);
}

// For a tile that is already in memory, so no file is opened. Names are not compared with those
// present: adding one twice gives two ids.
std::uint16_t MapManager::addLoadedTile(const String& name, Ref<Tile> tile) {
    if (tileFiles_.size() >= kMaxIds) {
        reportWarning("map/map_manager", 330, "Too many tile files: %s not added", name.c_str());
        return 0;
    }
    tileFiles_.push_back(name);
    tiles_.push_back(std::move(tile));
    return static_cast<std::uint16_t>(tileFiles_.size() - 1);
}

std::uint16_t MapManager::findTileFile(const String& name) const {
    for (std::size_t i = 0; i < tileFiles_.size() && i < kMaxIds; ++i) {
        // Case is ignored and the lowest id wins when a name occurs more than once.
        if (tileFiles_[i].compareNoCase(name) == 0) return static_cast<std::uint16_t>(i);
    }
    return 0;
}

String MapManager::getTileFileName(std::uint16_t id) const {
    if (id >= tileFiles_.size()) return String();
    return tileFiles_[id];
}

void MapManager::removeTileFile(std::uint16_t id) {
    if (id == 0 || id >= tileFiles_.size()) return;
    // The slot is blanked, not erased, because erasing would shift every later id that tiles may
    // still refer to. Slot 0 is protected above.
    tileFiles_[id] = String();
    if (id < tiles_.size()) tiles_[id].reset();
}

Tile* MapManager::getTile(std::uint16_t id) const {
    if (id >= tiles_.size()) return nullptr;
    return tiles_[id].get();
}

Tile* MapManager::getLoadedTile(std::uint16_t id) {
    if (id >= tiles_.size()) return nullptr;
    // Unlike getTile, this tries to load a tile that is absent, so it can change the map and may
    // touch the disk. Null means that loading failed as well.
    if (!tiles_[id] && !loadTile(id)) return nullptr;
    return tiles_[id].get();
}

// May load the tile to learn its size, which is why it is not const. An unknown id or a tile that
// cannot be loaded counts as empty.
bool MapManager::isEmptyTile(std::uint16_t id) {
    if (id == 0 || id >= tiles_.size()) return true;
    const Tile* tile = getLoadedTile(id);
    if (tile == nullptr) return true;
    // One side of zero length is enough, as such a tile has no volume.
    return tile->size.x == 0 || tile->size.y == 0 || tile->size.z == 0;
}

// ---- Sprites ----------------------------------------------------------------

std::uint16_t MapManager::getSpriteId(const String& name) {
    // Entered with 0 before the file is tried, so a single lookup both finds a known name and
    // reserves a new one. A name that failed once is found here later and answers 0 without
    // touching the file again.
    const auto [entry, inserted] = spriteIds_.emplace(name, std::uint16_t{0});
    if (!inserted) return entry->second;

    std::uint16_t id = 0;
    bool opened = false;
    if (sprites_.size() < kMaxIds) {
        if (Ref<File> file = fileManager().openRef(name, mapfile::kReadMode)) {
            opened = true;
            BIStream in(true, file.get());
            if (in.good()) {
                Ref<Sprite> sprite = makeRef<Sprite>();
                sprite->setFileName(name);
                sprite->read(in);
                if (!in.failed()) {
                    // The id is the size before the push, which is the new sprite's index. A
                    // failed read adds nothing, so it uses up no id.
                    id = static_cast<std::uint16_t>(sprites_.size());
                    sprites_.push_back(std::move(sprite));
                }
            }
        }
    }
    entry->second = id;
    // Whatever shows this sprite loses its box and sequences: said once, as the name is kept.
    if (id == 0 && !name.empty() && sprites_.size() < kMaxIds) {
        if (opened) {
            reportWarning("map/map_manager", 320, "File cannot be read: %s", name.c_str());
        } else {
            reportWarning("map/map_manager", 320, "File does not exist: %s", name.c_str());
        }
    }
    return id;
}

Sprite* MapManager::getSprite(std::uint16_t id) const {
    if (id >= sprites_.size()) return nullptr;
    return sprites_[id].get();
}

// ---- Play area --------------------------------------------------------------

void MapManager::setPlayArea(const Box3& box) {
    // Kept in world units, a quarter of the map units: an edge at 256 is stored as 64.0. Only the
    // rectangle is stored; the tiles' flags follow when flagTilesOutsideArea runs.
    playArea_ = {static_cast<float>(box.x0) * 0.25f, static_cast<float>(box.z0) * 0.25f,
                 static_cast<float>(box.x1) * 0.25f, static_cast<float>(box.z1) * 0.25f};
}

void MapManager::flagTilesOutsideArea() {
    // Back to map units, truncated toward zero (saturating: the floats may come from a file).
    const std::int32_t ax0 = MapProjection::truncate(playArea_[0] * 4.0f);
    const std::int32_t az0 = MapProjection::truncate(playArea_[1] * 4.0f);
    const std::int32_t ax1 = MapProjection::truncate(playArea_[2] * 4.0f);
    const std::int32_t az1 = MapProjection::truncate(playArea_[3] * 4.0f);
    for (const auto& region : regions_) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile == nullptr) continue;
            // The whole footprint must lie within the area, edges included. With an area of 0 to
            // 256, a tile from 240 to 272 counts as outside; height plays no part.
            const bool inside = tile->position.x >= ax0 && tile->farCorner.x <= ax1 && tile->position.z >= az0 &&
                                tile->farCorner.z <= az1;
            const std::uint16_t flags = inside ? static_cast<std::uint16_t>(tile->flags & ~TileFlag::kOutsideArea)
                                               : static_cast<std::uint16_t>(tile->flags | TileFlag::kOutsideArea);
            // Goes through setTileFlags only for tiles whose flag really changes.
            if (flags != tile->flags) setTileFlags(*tile, flags);
        }
    }
    // Done once after the loop, since the flag decides whether lightCorner dims a tile's light.
    markLightingDirty();
}

// ---- Finding files ----------------------------------------------------------

namespace {

// Searches depth first: the folder itself, then each subfolder in listing order, stopping at the
// first hit. An empty string means not found.
String searchBelow(const String& folder, const String& file, std::set<String, NoCaseLess>& visited) {
    const String candidate = FileManager::makePath(folder, file, String());
    FileInfo info;
    if (fileManager().stat(candidate, info)) return candidate;
    // A folder reached twice (two spellings of one path) is not walked again.
    const String full = fileManager().fullPath(folder);
    // Falls back to the path as given when no full path is known. The set is shared by the whole
    // search and ignores case.
    if (!visited.insert(full.empty() ? folder : full).second) return String();
    FolderListing listing;
    if (!fileManager().getFolder(folder, listing)) {
        // An unreadable folder ends only its own branch; the caller goes on with the next
        // subfolder.
        reportWarning("map/map_manager", 480, "could not get folder information");
        return String();
    }
    // Listings never give symbolic links as folders, so none is followed.
    for (const String& sub : listing.folders) {
        // These two entries lead back to the folder itself and its parent, which would take the
        // search outside the starting folder.
        if (sub.compare(String(".")) == 0 || sub.compare(String("..")) == 0) continue;
        String found = searchBelow(FileManager::makePath(folder, sub, String()) + "/", file, visited);
        if (!found.empty()) return found;
    }
    return String();
}

}  // namespace

String MapManager::findFile(const String& path, const String& folder) const {
    FileInfo info;
    // A path that exists as given wins, and the folder is not searched at all.
    if (fileManager().stat(path, info)) return path;
    String name;
    String extension;
    FileManager::splitPath(path, nullptr, &name, &extension);
    // Only name and extension are kept, so a file that has moved is still found: for a/b/tree.x
    // the search looks for tree.x anywhere below folder.
    const String file = FileManager::makePath(String(), name, extension);
    std::set<String, NoCaseLess> visited;
    return searchBelow(folder, file, visited);
}
