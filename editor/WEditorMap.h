#pragma once
// The level editor's map view: the World's map on the map window base, with
// the editor's mouse mode and gesture state. The editing gestures and the
// guides drawn over the map come with the map view's own work; for now it
// shows the map and reports the cursor.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/math/Integer3.h"
#include "game/gui/map/WMapWindow.h"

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

    /// The viewer is not owned; onMapEvent hears of cursor moves.
    WEditorMap(WWindow* parent, MapViewer* viewer, const Rect& rect, const EventCallback& onMapEvent);
    ~WEditorMap() override;

    /// The editor sees every entity, whoever owns it.
    Player* sightPlayer() override { return nullptr; }
    void draw(DrawContext& context) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;

    /// Back to no gesture: no button down, no band, no drag, the unit drag box.
    void clearGesture();

    std::int32_t mode = PlaceTiles;
    bool mouseDown = false;
    bool bandSelecting = false;
    bool dragging = false;
    Integer3 dragBox[2] = {Integer3(0, 0, 0), Integer3(1, 1, 1)};

protected:
    Color emptyAreaColor() const override;

private:
    EventCallback onMapEvent_;
};
