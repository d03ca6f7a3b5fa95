#pragma once
// Item cells: one item entity shown by its interface picture, count and name.
// A cell never changes the world; it reports clicks (IIMouseEvent) and drops
// (IIDragDropEvent) to the screen that owns it, which decides what they mean.
// Both events are queued: a handler re-resolves the cell's item handle.

#include <cstdint>

#include "engine/event/Event.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"

class WIIBase;

class IIMouseEvent : public EventOf<IIMouseEvent> {
public:
    IIMouseEvent(WIIBase* source, std::uint8_t button, bool isDouble, std::uint16_t modifiers)
        : source(source), button(button), isDouble(isDouble ? 1 : 0), modifiers(modifiers) {}
    static int eventType();

    WIIBase* source;
    /// 1 left, 2 right.
    std::uint8_t button;
    std::uint8_t isDouble;
    std::uint16_t modifiers;
};

class IIDragDropEvent : public EventOf<IIDragDropEvent> {
public:
    IIDragDropEvent(WIIBase* source, WWindow* target, std::int32_t x, std::int32_t y)
        : source(source), target(target), x(x), y(y) {}
    static int eventType();

    WIIBase* source;
    /// The deepest visible window under the mouse at release.
    WWindow* target;
    /// The release point in the source cell's coordinates.
    std::int32_t x;
    std::int32_t y;
};

/// True from a left press on any cell until that drag ends.
extern std::uint8_t itemDragActive;

class WIIBase : public WListItem {
public:
    /// Pixels the mouse must move past (squared: 100) before a press becomes a drag.
    static constexpr std::int32_t kDragThreshold = 10;
    static constexpr std::int32_t kDragImageWidth = 140;
    static constexpr std::int32_t kDragImageHeight = 69;
    /// The row the count is written on, in small and large cells.
    static constexpr std::int32_t kSmallCountTop = 25;
    static constexpr std::int32_t kLargeCountTop = 62;

    WIIBase(WWindow* parent, const Rect& rect, const EventCallback& mouseCallback, const EventCallback& dropCallback);
    ~WIIBase() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void tick() override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) override;
    void onClose() override;
    /// Rebuilds the count and the texts from the item.
    virtual void refreshText();

    /// A different handle is stored and marks the texts for rebuilding.
    void setEntity(EntityHandle handle);

    std::uint8_t isDragImage = 0;
    std::uint8_t dragDisabled = 0;
    String pressSound;
    EntityHandle item;
    std::int32_t count = 0;
    String countText;
    String helpSuffix;
    String nameText;
    Point pressPoint;
    Point spriteOffset;
    /// The picture stands in the middle across the cell instead of at spriteOffset's x.
    std::uint8_t centreAcross = 0;
    std::uint8_t dragging = 0;
    std::uint8_t smallIcons = 0;
    std::uint8_t dragImageShown = 0;
    std::uint8_t dirty = 1;
    ColorVector tint{1.0f, 1.0f, 1.0f};
    EventCallback mouseCallback;
    EventCallback dropCallback;

protected:
    void showDragImage();
    void removeDragImage();
    /// Posts the drop on the deepest window under the point (cell coordinates), if any.
    void postDrop(const Point& point);

private:
    void drawItemSprite(DrawContext& context);
};

/// The row cell of the inventory lists: 67 by 37 with small icons, adopted by a list box.
class WIIList : public WIIBase {
public:
    WIIList(const EventCallback& mouseCallback, const EventCallback& dropCallback);
    ~WIIList() override;
};

/// The equipment-slot cell, with large icons.
class WIIArmor : public WIIBase {
public:
    WIIArmor(WWindow* parent, const Rect& rect, const EventCallback& mouseCallback, const EventCallback& dropCallback);
    ~WIIArmor() override;
};
