#pragma once
// The tile tool's preview: plays the frames of the tile being edited at
// their offsets, draws the tile's bounding box and foot marker over them, and
// sets the foot position where it is pressed or dragged. It does not time
// itself: the tool's timer sets its frame number.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WAnimation.h"
#include "engine/gui/WindowEvent.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/object/Ref.h"

/// The foot position the preview was pressed or dragged to.
class TexChangedEvent final : public WindowEvent {
public:
    TexChangedEvent(WWindow* preview, std::int32_t x, std::int32_t y) : WindowEvent(preview), x(x), y(y) {}
    /// Registered under the name "button press"; the registry gives it an index of its own.
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<TexChangedEvent>(*this); }

    std::int32_t x;
    std::int32_t y;
};

class WTileAnimation : public WAnimation {
public:
    /// The grey the preview is filled with.
    static constexpr Color kBackground{230, 230, 230, 255};

    WTileAnimation(WWindow* parent, const Rect& rect, const String& imageName, const EventCallback& onTexChanged);
    ~WTileAnimation() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Sets the foot position, posts it and takes the mouse.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// While the mouse is held: as a press.
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Shows the tile from frame 0; the preview shares both objects.
    void setTile(Tile* tile, TileData* tileData);

    Tile* tile() const { return tile_.get(); }
    TileData* tileData() const { return tileData_.get(); }

    /// Any value: taken modulo the frame count. The owner invalidates after setting it.
    std::int32_t frame = 0;

private:
    void moveFoot(const Point& point);

    // Shared, not owned alone: the tool replaces its objects on an import and
    // gives them again, so the preview never draws a released one.
    Ref<Tile> tile_;
    Ref<TileData> tileData_;
    EventCallback onTexChanged_;
};
