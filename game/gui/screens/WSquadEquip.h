#pragma once
// The squad equipment screen: one character's inventory, worn armour and a
// read-out of its statistics or of the item last picked. Clicks and drops
// become client commands (equip, use, give, drop, trade, plant); the screen
// never moves an item itself. It is also the left half of the loot, steal,
// barter and gamble screens.

#include <cstdint>

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"

class Client;
class Entity;
class IIDragDropEvent;
class IIMouseEvent;
class ButtonPressEvent;
class WEntityStatDisplay;
class WGameMain;
class WGameWorld;
class WIIArmor;
class WInvActor;
class WItemDisplay;

/// The item a drop on a trader puts on the player's table when barter opens.
extern EntityHandle pendingBarterItem;

class WSquadEquip : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/lequip";
    static constexpr std::int32_t kArmourSlot = 2;

    WSquadEquip(WWindow* parent, Client& client);
    ~WSquadEquip() override;

    void show() override;
    /// The wells of the background picture (the list, the read-out, the armour
    /// cell) that lie within the window's width.
    std::vector<Rect> drawnFrames() const override;
    void tick() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    void onDone(ButtonPressEvent* event);
    void onItemMouse(IIMouseEvent* event);
    void onItemDrop(IIDragDropEvent* event);
    void onArmourMouse(IIMouseEvent* event);
    void onArmourDrop(IIDragDropEvent* event);

    /// The character to show: the barter partner while barter is open, else the first selected unit.
    EntityHandle chooseActor() const;

    Client& client;
    EntityHandle actor;
    /// The item described; none while the statistics are shown. The game bar writes it too.
    EntityHandle currentItem;
    EntityHandle shownItem;
    WInvActor* inventory = nullptr;
    WIIArmor* armourSlot = nullptr;
    WItemDisplay* itemDisplay = nullptr;
    WEntityStatDisplay* statDisplay = nullptr;
    WWindow* armourLabel = nullptr;
    WWindow* doneButton = nullptr;

protected:
    /// The picture from the window's left edge: narrowed beside a trade's
    /// table, the window shows its inventory column, not the picture's middle.
    Point imageOrigin() const override;

private:
    /// The in-game main window and its world view, found at each use; null without them.
    static WGameMain* main();
    static WGameWorld* view();
    /// The inventory's actor and the event's item while both are live; else null pair.
    bool resolve(WWindow* cell, Entity*& who, Entity*& what) const;
    /// Beside the barter table the read-outs end where the table begins and the armour it covers hides.
    void keepClearOfTable();
    /// The background picture's width (the half column without it).
    std::int32_t pictureWidth() const;
    /// The inventory column: the list's well and a margin.
    static constexpr std::int32_t kInventoryColumnWidth = 190;
    void dropInWorld(Entity& who, Entity& what);
    void giveInReach(Entity& who, EntityHandle receiver, Entity& what);
    std::int32_t askCount(Entity& what);
};
