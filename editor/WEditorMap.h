#pragma once
// The level editor's map view: the World's map on the map window base, with
// the editor's mouse gestures (selecting, placing and filling tiles, placing,
// picking and dragging entities) and the guides drawn under and over the map.
// Every change to the level goes through the frame's undo stack.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/event/Event.h"
#include "engine/event/EventCallback.h"
#include "engine/image/Color.h"
#include "engine/map/Box3.h"
#include "engine/math/Integer3.h"
#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"
#include "engine/time/TimeManager.h"
#include "game/gui/map/WMapWindow.h"

class MapObjectCore;
class UndoOperation;

/// The cursor entered another snapped cell (map units).
class CursorMoveEvent final : public EventOf<CursorMoveEvent> {
public:
    explicit CursorMoveEvent(const Integer3& cell) : cell(cell) {}
    /// The type "cursor move".
    static int eventType();

    Integer3 cell;
};

class WEditorMap : public WMapWindow {
public:
    /// What the left button does (the frame's modes set it).
    enum Mode : std::int32_t {
        SelectTiles = 0,
        PlaceTiles = 1,
        PlaceEntity = 2,
        EditEntities = 3,
        CameraBounds = 6,
        PaintZones = 7,
    };
    static constexpr std::uint32_t kHoverDelayMs = 700;
    /// Modifier bits of the mouse operations.
    static constexpr std::uint16_t kShift = 0x01;
    static constexpr std::uint16_t kControl = 0x08;
    static constexpr std::uint16_t kAlt = 0x40;

    /// The viewer is not owned; onMapEvent hears of CursorMoveEvents.
    WEditorMap(WWindow* parent, MapViewer* viewer, const Rect& rect, const EventCallback& onMapEvent);
    ~WEditorMap() override;

    /// The editor sees every entity, whoever owns it.
    Player* sightPlayer() override { return nullptr; }
    void draw(DrawContext& context) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void onMouseLeave() override;

    /// Back to no gesture: no button down, no band, no drag, the unit drag box.
    void clearGesture();

    // ---- Tiles ----------------------------------------------------------------------
    /// A coordinate snapped to the map's grid (halves away from zero); as it is at grid 99.
    static std::int32_t snapToGrid(std::int32_t value, std::int32_t grid);
    /// The next tile of the palette's set, at random or in turn; the frame shows its name.
    void advanceTileChoice(bool atRandom, bool showName = true);
    /// The info line names the tile the next placement lays.
    void showCurrentTileName();
    /// Standard floor tiles over the box; a set with anything else is refused with a message.
    void fillFloor(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, std::int32_t height);
    void fillWholeMap();
    /// The placement set's current tile, 0 when none.
    static std::uint16_t currentTileId();

    // ---- Drawing (WEditorMapDraw.cpp) -------------------------------------------------
    void drawGuides(DrawContext& context);
    void drawDragBox(DrawContext& context);
    void drawPlacementPreview(DrawContext& context);
    void drawNorthMarker(DrawContext& context);
    void drawTileInfoPanel(DrawContext& context);
    /// A text of the tile information panel: its x, its line and the words.
    struct PanelText {
        std::int32_t x;
        std::int32_t row;
        String text;
    };
    /// What the panel leaves free at its right end: the editor's frame counter, and a margin.
    static constexpr std::int32_t kFrameCounterRoom = 55 + 6;
    /// The room the panel's last column ("Id:" and a number) takes.
    static constexpr std::int32_t kLastPanelColumnWidth = 70;
    /// The panel's texts for the topmost object drawn under the cursor; empty when none.
    std::vector<PanelText> tileInfoPanelText() const;
    /// The box's far corner is exclusive, as a map object's.
    void drawWireBox(DrawContext& context, const Box3& box, const ColorVector& colour);
    void drawColoredBox(DrawContext& context, const Box3& box, Color colour);
    void drawRectAtHeight(DrawContext& context, const Rect& area, std::int32_t height, Color colour);
    /// Window points of the eight corners; bit 0 of the index picks x1, bit 1 y1, bit 2 z1.
    std::array<Point, 8> projectBoxCorners(const Box3& box) const;
    void invalidateBox(const Box3& box);
    /// dragBox as a box with ordered corners.
    Box3 dragBoxArea() const;

    std::int32_t mode = PlaceTiles;
    bool mouseDown = false;
    bool bandSelecting = false;
    bool dragging = false;
    bool showTileInfo = false;
    /// A press fills the region under the cursor; nothing in the editor sets it.
    bool regionFillMode = false;
    Integer3 dragBox[2] = {Integer3(0, 0, 0), Integer3(1, 1, 1)};
    std::int32_t floorGridSpacing = 6;
    /// Ground area per scattered tile, map units squared.
    std::int64_t scatterArea = 300;
    std::int32_t fillHeight = 127;
    /// The view's own generator, never the World's.
    Random random;
    std::vector<Vector3> entityGrabOffsets;
    RepeatTimer hoverTimer;
    /// The entity the last Entity Edit press picked.
    EntityHandle lastPicked;
    /// The cell of the last move that changed cells.
    Integer3 lastCell;

protected:
    Color emptyAreaColor() const override;
    void drawUnderMap(DrawContext& context) override;

private:
    void onHoverTimer(Event* event);
    void placeTileAtBox(std::uint8_t button);
    void fillBox();
    void fillRegionUnderCursor(const Integer3& at);
    void selectTilesInBox(bool add, bool fullHeight);
    /// Says in the info line why the preview's entity cannot go down at the map point; false when it can.
    bool explainRefusedPlacement(const Integer3& at);
    void pressEditEntities(const Point& point, std::uint16_t modifiers);
    void invalidateAfterMove(const Point& point, const Box3& oldBox);
    bool mouseOverView() const;
    /// The cursor's map position, x and z snapped.
    Integer3 snappedCursor(const Point& point) const;
    std::int32_t gridResolution() const;
    void pushStep(std::unique_ptr<UndoOperation> step);

    EventCallback onMapEvent_;
};
