#pragma once
// The map of one mission: every tile instance of the level and a spatial index
// of every entity, spread over a grid of 256 x 256-unit regions, plus the
// tile-file list with its tile table, the sprite table and the group tables.
// The World owns one. The map never owns entities: an entity links itself in
// with moveObject after every move and unlinks itself with removeObject
// before it goes away.
//
// The operations are implemented by concern: MapManager.cpp (contents, grid,
// tiles, sprites), MapManagerObjects.cpp (linking and searches),
// MapManagerHooks.cpp (calls into the drawing passes and the lighting), and
// the group, editing, map-file and clip-file sources.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/map/Box3.h"
#include "engine/map/MapGroup.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapWorldServices.h"
#include "engine/map/TileFlags.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "engine/window/Region.h"

class BIStream;
class BOStream;
class File;
class Image32;
class MapEntity;
struct MapFootprint;
class MapLightManager;
class MapSearch;
class Render;
class Sprite;
class Status;
class StreamHeader;
class Tile;
class WWindow;
struct MapRenderState;

/// Answers, for a tile id and a pixel of that tile's image (from its top
/// left), the pixel's opacity from 0 to 1. The editor supplies it to the
/// visibility-set build.
class TileOpacitySource {
public:
    virtual ~TileOpacitySource() = default;
    virtual float opacity(std::uint16_t tileId, std::int32_t x, std::int32_t y) = 0;
};

/// Sprite names compare without regard to case.
struct NoCaseLess {
    bool operator()(const String& a, const String& b) const { return a.compareNoCase(b) < 0; }
};

class MapManager {
public:
    /// manual group table size once a grid exists
    static constexpr std::int32_t kManualGroupCount = 1024;
    /// grid snap value meaning "no snapping"
    static constexpr std::uint16_t kNoGridSnap = 99;

    MapManager();
    /// Frees the contents (the World normally has already) and releases the render.
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // ---- Contents and grid -------------------------------------------------
    /// Deletes every region, releases every tile and sprite, empties the
    /// tables, releases the held object and drops the drawing passes' state.
    /// Bounds, extents, group tables, clipboard and lighting are kept.
    void freeContents();
    /// freeContents, then the fixed entries 0 (empty tile name, empty Tile,
    /// empty sprite name -> 0, empty Sprite) and a fresh drawing state.
    void clear();
    /// Stores the bounds (y forced to 0..256) and derives the grid extent.
    void setBounds(const Box3& box);
    /// A new empty map of the given bounds; nothing when x or z extent < 1.
    void createGrid(const Box3& box);
    /// New bounds keeping the regions that stay inside.
    void resizeGrid(const Box3& box);
    void recreateGrid();
    /// Holds a reference to the render and releases the old one.
    void setRender(Render* render);
    Render* getRender() const { return render_.get(); }

    // ---- Tile table --------------------------------------------------------
    /// Appends the name and a Tile read from it (null entry when it cannot be
    /// opened); answers the new id. Duplicates are not detected.
    std::uint16_t addTileFile(const String& name);
    /// Appends the name with a tile already made (tile tools, tests); answers
    /// the new id, or 0 when the table is full.
    std::uint16_t addLoadedTile(const String& name, Ref<Tile> tile);
    /// First id whose name equals the given one without regard to case; 0 when none.
    std::uint16_t findTileFile(const String& name) const;
    /// The name of an id; the empty name when out of range.
    String getTileFileName(std::uint16_t id) const;
    /// Empties the name of 0 < id < size and releases the tile.
    void removeTileFile(std::uint16_t id);
    /// True for id 0, an id past the table, an unloadable tile and a tile
    /// with a zero size byte; a null entry is loaded first.
    bool isEmptyTile(std::uint16_t id);
    /// The tile file opened for reading through the FileManager (null when it cannot be).
    Ref<File> openTileStream(const String& name) const;
    /// (Re)loads the Tile of an id from its file, with the fallback tiles.
    bool loadTile(std::uint16_t tileId);
    /// The tile of an id, null for an id past the table or an unloaded entry.
    Tile* getTile(std::uint16_t id) const;
    /// The tile of an id, loading a null entry first; null when that fails.
    Tile* getLoadedTile(std::uint16_t id);
    std::int32_t getTileCount() const { return static_cast<std::int32_t>(tileFiles_.size()); }

    // ---- Sprites -----------------------------------------------------------
    /// The sprite id of a sprite file, loading it on first use; 0 when the
    /// file cannot be read (and for the rest of the map's life).
    std::uint16_t getSpriteId(const String& name);
    /// The sprite of an id; null past the table.
    Sprite* getSprite(std::uint16_t id) const;
    std::int32_t getSpriteCount() const { return static_cast<std::int32_t>(sprites_.size()); }

    // ---- Objects and searches ----------------------------------------------
    /// Links the entity under a new ground rectangle (x0, z0, x1, z1 of the box).
    void moveObject(MapEntity* entity, const Box3& footprint);
    /// Unlinks the entity from every cell (or the unbound list); footprint 0.
    void removeObject(MapEntity* entity);
    /// Walks the regions under the search box and runs the search over their cells.
    void runSearch(MapSearch& search);
    /// Appends, or removes the first occurrence of, the tile in every cell
    /// under its box in every region under it; sets lists changed.
    void linkTile(MapObjectCore* tile);
    void unlinkTile(MapObjectCore* tile);
    /// Gives a tile instance new flags; the cells it is linked into (under
    /// its box) keep a copy for the searches, taken again here.
    void setTileFlags(MapObjectCore& tile, std::uint16_t flags);
    /// Takes the linked tile instance's flags again into the cells' copies,
    /// after they were changed in place (a refresh from its tile).
    void refreshTileFlags(const MapObjectCore& tile);
    /// Sums MapRegion::collectTilesInBox / collectTiles over the regions in grid order.
    std::int32_t collectTilesInBox(const Box3& box, std::vector<MapObjectCore>& out) const;
    std::int32_t collectTiles(std::vector<MapObjectCore>& out) const;

    // ---- Regions -----------------------------------------------------------
    /// The region at a grid position (in regions); null outside or absent.
    MapRegion* getRegion(std::int32_t gx, std::int32_t gz) const;
    /// The region whose square holds the map point; null outside or absent.
    MapRegion* getRegionAt(std::int32_t x, std::int32_t z) const;
    /// Regions in grid order (row z, then column x); entries may be null.
    const std::vector<std::unique_ptr<MapRegion>>& regions() const { return regions_; }
    /// The region count of the current extent, in wide arithmetic.
    std::int32_t gridRegionCount() const;
    std::int32_t gridX0() const { return gridX0_; }
    std::int32_t gridZ0() const { return gridZ0_; }
    std::int32_t gridX1() const { return gridX1_; }
    std::int32_t gridZ1() const { return gridZ1_; }
    const Box3& getBounds() const { return bounds_; }
    /// Gives every tile instance its map-wide drawOrder.
    void sortRegions(Status& status);

    // ---- Play area, lighting values, view ----------------------------------
    /// x0, z0, x1, z1 of the box times 0.25 (world units).
    void setPlayArea(const Box3& box);
    /// The play area in world units as it stands (the level editor's camera bounds).
    void setPlayArea(float x0, float z0, float x1, float z1) { playArea_ = {x0, z0, x1, z1}; }
    const std::array<float, 4>& getPlayArea() const { return playArea_; }
    /// Sets flag 0x200 on every tile instance outside the play area, clears it inside.
    void flagTilesOutsideArea();
    const ColorVector& getAmbientColor() const { return ambientColor_; }
    /// Stores a changed colour and makes the lighting relight everything (MapLight.cpp).
    void setAmbientColor(const ColorVector& c);
    const ColorVector& getLightColor() const { return lightColor_; }
    /// Stores a changed colour and makes the lighting relight everything (MapLight.cpp).
    void setLightColor(const ColorVector& c);
    const Vector3& getLightDirection() const { return lightDirection_; }
    void setLightDirection(const Vector3& d) { lightDirection_ = d; }
    /// A height's entry of the level visibility (low byte of y); 0 hides its tiles.
    std::uint8_t getLevelVisibility(std::int32_t y) const { return levelVisibility_[static_cast<std::uint8_t>(y)]; }
    void setLevelVisibility(std::int32_t y, std::uint8_t value) {
        levelVisibility_[static_cast<std::uint8_t>(y)] = value;
    }
    MapProjection& projection() { return projection_; }
    const MapProjection& projection() const { return projection_; }
    bool isReady() const { return ready_ != 0; }
    void setReady(bool ready) { ready_ = ready ? 1 : 0; }
    bool listsChanged() const { return listsChanged_ != 0; }
    void setListsChanged(bool changed) { listsChanged_ = changed ? 1 : 0; }
    std::uint16_t getGridSnap() const { return gridSnap_; }
    void setGridSnap(std::uint16_t snap) { gridSnap_ = snap; }
    const Rect& getViewRect() const { return viewRect_; }
    void setViewRect(const Rect& r) { viewRect_ = r; }
    const Vector3& getFocusPoint() const { return focusPoint_; }
    void setFocusPoint(const Vector3& p) { focusPoint_ = p; }
    std::uint8_t getWorldFlag() const { return worldFlag_; }
    void setWorldFlag(std::uint8_t flag) { worldFlag_ = flag; }
    /// Set while the mission is a campaign random encounter; saved with the game.
    bool isEncounter() const { return encounter_ != 0; }
    void setEncounter(bool encounter) { encounter_ = encounter ? 1 : 0; }
    /// The point the map view is centred on (world units); a new zone starts there.
    const Vector3& getCameraPosition() const { return cameraPosition_; }
    void setCameraPosition(const Vector3& p) { cameraPosition_ = p; }
    /// The height of the camera point; the ambient listener stands at it.
    float getViewHeight() const { return viewHeight_; }
    void setViewHeight(float height) { viewHeight_ = height; }
    /// The entities' map objects the map keeps a list of.
    std::vector<MapObjectCore*>& objects() { return objects_; }
    /// Puts the replacement (the World's null entity) wherever the map holds
    /// the object outside its cells (object list, drawn objects), so that no
    /// list keeps an object that is about to be destroyed.
    void replaceObject(const MapObjectCore* object, MapObjectCore* replacement);
    /// The entities kept out of the cells (mapFlags bit 7), in linking order.
    const std::vector<MapEntity*>& unboundObjects() const { return unboundObjects_; }
    /// The objects under the view rectangle found by the last pre-render, in drawing order.
    std::vector<MapObjectCore*>& drawnObjects() { return drawnObjects_; }
    /// The dirty screen areas collected by the drawing passes.
    Region& dirtyRects() { return dirtyRects_; }

    /// Path itself when it exists, else its file name looked for below the
    /// folder (no symbolic links followed); the empty name when not found.
    String findFile(const String& path, const String& folder) const;

    // ---- Hooks into the drawing passes and the lighting (MapManagerHooks.cpp)
    /// Drops the drawing passes' state and makes a fresh one.
    void rebuildRenderLists();
    /// Drops the drawing passes' state.
    void discardRenderState();
    /// Makes the lighting recompute every object.
    void markLightingDirty();
    /// Makes the render purge its caches.
    void purgeRenderCaches();

    // ---- Drawing passes (MapDrawPass*.cpp) -----------------------------------
    /// Decides what is visible, pops roofs, culls, picks and lights; the map
    /// window's tick calls it every frame. Nothing without a render state.
    void preRender(Render* render, const Player* viewer, std::int32_t worldTick, MapLightManager* lightManager,
                   const std::vector<EntityHandle>& visibleSet, Status& status);
    /// Draws what the last pre-render prepared, in drawing order, through the
    /// render's draw context. Nothing without a render state.
    void render(Render* render, Status& status);
    /// Adds the entity's old and new screen areas to the dirty region.
    void invalidateObject(MapEntity* entity);
    /// Moves every rectangle of the dirty region (the view scrolled).
    void scrollDirtyRegion(std::int32_t dx, std::int32_t dy);
    /// Moves the screen rectangles of the records kept for the next frame, so
    /// that objects invalidated before the next pre-render name the pixels
    /// the view already moved. The dirty region is not touched.
    void shiftScreenRects(const Point& offset);
    /// The selection band relative to the view centre's screen point: the
    /// next pre-render collects what lies under it as the drawn objects.
    void setSelectionBand(const Rect& band) { viewRect_ = band; }
    const Rect& getSelectionBand() const { return viewRect_; }
    /// The objects under the pick point of the last pre-render, in drawing
    /// order; an index past the end answers the last one (null when none).
    std::int32_t getDrawnObjectCount() const { return static_cast<std::int32_t>(drawnObjects_.size()); }
    MapObjectCore* getDrawnObject(std::int32_t index) const;
    /// Takes an object that leaves the map (deleted tile instance, unlinked
    /// entity) out of those objects, so that none of them dangles.
    void forgetDrawnObject(const MapObjectCore* object);
    MapRenderState* renderState() const { return renderState_; }
    /// 1: the editor's reveal draws ghosts; otherwise bounding boxes.
    std::int32_t getDrawingValue() const { return drawingValue_; }
    void setDrawingValue(std::int32_t value) { drawingValue_ = value; }
    /// The tile animation step, advanced by the render pass.
    std::int32_t getAnimationStep() const { return animationStep_; }
    const ColorVector& getLightingColor() const { return lightingColor_; }
    float getLightingWeight() const { return lightingWeight_; }

    // ---- Whole-map images (MapImage.cpp) -----------------------------------
    /// Draws every tile of the level into one picture through the drawing
    /// passes; null, with a warning (also put in whyNot when given), when no
    /// render can or the picture cannot be made.
    Ref<Image32> renderWholeMapImage(MapLightManager* lights, Status& status, String* whyNot = nullptr);
    /// Where the picture of the level at the path goes: beside it as
    /// "<name> - NNNN.jpg", NNNN the first number not yet taken in that folder.
    static String wholeMapImagePath(const String& path);
    /// The picture as a JPEG into the file; false when it did not reach the file whole.
    static bool writeWholeMapImage(Image32& image, File& file, Status& status);
    /// The three above: the picture written at wholeMapImagePath(path), with a warning when it cannot be.
    void renderWholeMap(const String& path, MapLightManager* lights, Status& status);
    /// A new image of the size showing the area that ends at the centre of
    /// the render's view (every pixel opaque); null without a render.
    Ref<Image32> renderThumbnail(const Point& size, MapLightManager* lights,
                                 const std::vector<EntityHandle>& visibleSet);

    // ---- Groups and visibility sets (MapGroups.cpp) ------------------------
    String getGroupName(std::uint16_t index, bool autoTable) const;
    void setGroupName(std::uint16_t index, const String& name, bool autoTable);
    std::int32_t findFreeManualGroup(bool autoTable) const;
    void clearAutoGroups();
    bool isGroupAbove(std::int32_t group, std::int32_t index) const;
    std::int32_t clearGroupFromTiles(std::uint16_t group, bool autoTable);
    void setSelectedTilesGroup(std::uint16_t group, bool autoTable);
    void selectTilesInGroup(std::uint16_t group, bool autoTable, bool add);
    void setGroupState(std::uint16_t index, std::int32_t state, bool autoTable, bool recursive, std::int64_t now,
                       std::int32_t key);
    std::int32_t getGroupState(std::uint16_t index, bool autoTable) const;
    bool updateGroupStates(std::int64_t now, std::int32_t key);
    void resetGroupStates();
    void setGroupMark(std::uint16_t index, std::int32_t value);
    std::int32_t getGroupMark(std::uint16_t index) const;
    void setAllGroupMarks();
    void buildGroups(Status& status);
    void buildVisibilitySets(Status& status, TileOpacitySource& opacity);
    void checkRegionEntities();
    void checkUnboundObject(const MapObjectCore* object);
    void writeGroups(BOStream& out) const;
    void readGroups(BIStream& in, std::int32_t version);
    std::vector<MapGroup>& autoGroups() { return autoGroups_; }
    const std::vector<MapGroup>& autoGroups() const { return autoGroups_; }
    std::vector<std::int32_t>& autoGroupMarks() { return autoGroupMarks_; }
    std::vector<MapGroup>& manualGroups() { return manualGroups_; }
    const std::vector<MapGroup>& manualGroups() const { return manualGroups_; }

    // ---- Editing (MapEditing.cpp) ------------------------------------------
    void placeTile(const MapObjectCore& source, const Integer3& offset, bool select);
    void placeTiles(const std::vector<MapObjectCore>& list, const Integer3& offset, bool select);
    void pasteTiles(const std::vector<MapObjectCore>& list, const Integer3& target, bool select);
    void moveTiles(const std::vector<MapObjectCore>& list, const Integer3& offset);
    void removeTiles(const std::vector<MapObjectCore>& list);
    void clearSelection();
    std::int32_t selectOnlyTiles(const std::vector<MapObjectCore>& list);
    std::int32_t toggleTiles(const std::vector<MapObjectCore>& list);
    std::int32_t deselectTiles(const std::vector<MapObjectCore>& list);
    std::int32_t countSelected() const;
    void getSelectedTiles(std::vector<MapObjectCore>& out) const;
    void takeSelectedTiles(std::vector<MapObjectCore>& out);
    void removeSelectedTiles();
    void moveSelection(const Integer3& offset);
    void setFlagOnSelection(std::uint16_t mask, bool set);
    void forEachTile(const std::function<void(MapObjectCore&)>& function);
    void getClipboard(std::vector<MapObjectCore>& out) const;
    void setClipboard(const std::vector<MapObjectCore>& list);
    bool hasClipboard() const;
    void pushReplacedTile(const MapObjectCore& tile);
    void getReplacedTiles(std::vector<MapObjectCore>& out) const;
    void clearReplacedTiles();
    std::int32_t checkRegions(Status& status);
    std::int32_t removeBadTiles();
    void purgeUnusedTiles();

    // ---- Map file (MapFile.cpp) and clip files (MapClip.cpp) ---------------
    bool write(BOStream& out, Status* status, std::int32_t progressBase, std::int32_t progressSpan,
               std::int32_t progressTotal);
    bool read(BIStream& in, Status* status, std::int32_t progressBase, std::int32_t progressSpan,
              std::int32_t progressTotal);
    bool readBody(const StreamHeader& header, BIStream& in, Status* status, std::int32_t ignored);
    bool saveClip(const String& path);
    bool loadClip(const String& path, WWindow* parent);

private:
    friend class MapDrawPass;

    /// Makes a region for every empty grid position (grid order).
    void createMissingRegions();
    /// Takes the entity out of every cell (or the unbound list); its footprint becomes 0.
    void unlinkObject(MapEntity* entity);
    /// moveObject's relink when the entity stays linked over the same regions:
    /// the same lists as unlinking and linking again, in one pass; false
    /// (nothing done) otherwise.
    bool relinkInPlace(MapEntity* entity, const MapFootprint& next);
    /// The regions under a ground rectangle, in column-then-row order.
    template <typename Function>
    void forRegionsUnder(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, Function&& function);
    void resetSpriteTable();

    // ---- Map file reading steps (MapFile.cpp) -------------------------------
    /// Progress arguments of a version 50 read, which reports scaled progress.
    struct ReadProgressScale {
        std::int32_t base = 0;
        std::int32_t span = 0;
        std::int32_t total = 0;
    };
    /// The record after its header, for versions 1 to 50; progress is scaled
    /// when a scale is given, else reported as instance counts.
    bool readRecordBody(const StreamHeader& header, BIStream& in, Status* status, const ReadProgressScale* scale);
    // ---- end of the map file reading steps -----------------------------------

    Vector3 focusPoint_{-10000.0f, -10000.0f, -10000.0f};
    std::int32_t drawingValue_ = 1;
    std::vector<MapObjectCore*> drawnObjects_;
    Region dirtyRects_;
    Ref<Render> render_;
    MapProjection projection_;
    std::uint8_t ready_ = 1;
    ColorVector ambientColor_{0.5f, 0.5f, 0.5f};
    ColorVector lightColor_{1.0f, 1.0f, 1.0f};
    Vector3 lightDirection_{0.18123662f, -0.96659535f, 0.18123662f};
    ColorVector lightingColor_{1.0f, 1.0f, 1.0f};
    float lightingWeight_ = 0.0f;
    std::array<float, 4> playArea_{};
    std::array<std::uint8_t, 256> levelVisibility_;
    MapRenderState* renderState_ = nullptr;
    std::uint8_t listsChanged_ = 1;
    Box3 bounds_{0, 0, 0, 2560, 0, 2560};
    // Grid extent in regions; kept wider than the stored 16 bits so that a
    // full-size grid's region count cannot wrap.
    std::int32_t gridX0_ = 0;
    std::int32_t gridY0_ = 0;
    std::int32_t gridZ0_ = 0;
    std::int32_t gridX1_ = 0;
    std::int32_t gridY1_ = 0;
    std::int32_t gridZ1_ = 0;
    std::vector<std::unique_ptr<MapRegion>> regions_;
    std::uint16_t gridSnap_ = 1;
    Rect viewRect_{-1000, -1000, -1000, -1000};
    std::int32_t animationStep_ = 0;
    std::uint8_t worldFlag_ = 0;
    std::uint8_t encounter_ = 0;
    Vector3 cameraPosition_;
    float viewHeight_ = 0.0f;
    std::vector<MapObjectCore*> objects_;
    std::vector<String> tileFiles_;
    std::vector<Ref<Tile>> tiles_;
    Ref<Object> heldObject_;
    std::map<String, std::uint16_t, NoCaseLess> spriteIds_;
    std::deque<Ref<Sprite>> sprites_;
    std::vector<MapEntity*> unboundObjects_;
    std::vector<MapObjectCore> clipboard_;
    std::vector<MapObjectCore> replacedTiles_;
    std::vector<MapGroup> autoGroups_;
    std::vector<std::int32_t> autoGroupMarks_;
    std::vector<MapGroup> manualGroups_;
};
