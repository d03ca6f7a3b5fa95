#pragma once
// The multiplayer quartermaster: before a game starts, a character is
// equipped from a stock of every multiplayer item and saved as a character
// file. No mission is loaded then, so the screen changes the entities
// directly instead of through commands; a mission load starts from an empty
// entity table, so nothing of it reaches a game.

#include <cstdint>
#include <functional>

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"

class Actor;
class ButtonPressEvent;
class Entity;
class IIDragDropEvent;
class IIMouseEvent;
class WIIArmor;
class WInvActor;
class WItemDisplay;
class WMultiEquip;
class WPortrait;
class WQMLoot;

class WQMScreen : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/equip";
    static constexpr std::int32_t kOk = 4;
    static constexpr std::int32_t kCancel = 16;

    /// What the screen asks the player, replaceable by tests: the count of a
    /// move (0 cancels), the character save screen's result, the error box.
    struct Prompts {
        std::function<std::int32_t(WWindow* parent, EntityHandle item, bool alwaysAsk)> count;
        std::function<std::int32_t(WWindow* parent, EntityHandle character)> saveScreen;
        std::function<void(WWindow* parent, const String& message)> error;
    };
    static Prompts& prompts();

    /// The inventory entity holding the stock; it outlives the screen, so
    /// later visits reuse it while it lives.
    static EntityHandle quartermasterStock;
    /// The name the multiplayer entry screen knows the stock by.
    static EntityHandle& keptInventory() { return quartermasterStock; }

    WQMScreen(WWindow* parent, EntityHandle character);
    ~WQMScreen() override;

    /// Stays in the middle of the display.
    void onParentResized(const Point& parentSize) override;

    void showItem(EntityHandle item);
    /// The portrait shows the character's value in points.
    void updatePoints();
    void save(ButtonPressEvent* event);
    void back(ButtonPressEvent* event);

    /// Where the drop landed: 5 the stock, 2/3/4 the hand and armour slots,
    /// 1 elsewhere on the character's half, 0 anywhere else.
    std::int32_t classifyDrop(WWindow* target) const;
    std::int32_t askCount(EntityHandle item, bool alwaysAsk);

    WQMLoot* stockList = nullptr;
    WMultiEquip* equipPanel = nullptr;
    EntityHandle character;

private:
    void buildStock();
    /// The character's delta applies to a fresh character.
    static bool deltaIsValid(Actor& who);
    /// The character file, written whole in memory first, then through the file manager.
    bool writeSafely(const String& path);
    void showError(const String& message);
};

/// The stock half: every multiplayer item once; buying copies.
class WQMLoot : public WWindow {
public:
    WQMLoot(WQMScreen* screen, EntityHandle stock, EntityHandle character);
    ~WQMLoot() override;
    bool isTransparent() const override { return true; }
    void draw(DrawContext&) override {}

    void onItemClick(IIMouseEvent* event);
    void onItemDrop(IIDragDropEvent* event);

    WQMScreen* screen;
    EntityHandle character;
    WInvActor* panel = nullptr;
    WItemDisplay* itemDisplay = nullptr;
};

/// The character half: portrait with points, inventory, two hands and armour.
class WMultiEquip : public WWindow {
public:
    WMultiEquip(WQMScreen* screen, EntityHandle character);
    ~WMultiEquip() override;
    bool isTransparent() const override { return true; }
    void draw(DrawContext&) override {}
    void show() override;
    void tick() override;

    void onItemClick(IIMouseEvent* event);
    void onItemDrop(IIDragDropEvent* event);
    void onSlotClick(IIMouseEvent* event);
    void onSlotDrop(IIDragDropEvent* event);

    WQMScreen* screen;
    EntityHandle character;
    WPortrait* portrait = nullptr;
    WInvActor* panel = nullptr;
    WIIArmor* hand1Slot = nullptr;
    WIIArmor* hand2Slot = nullptr;
    WIIArmor* armourSlot = nullptr;

private:
    /// The slot number of a slot cell; -1 for another window.
    std::int32_t slotOf(WWindow* cell) const;
    /// Raises the inventory's change stamp so the list rebuilds.
    void touchInventory();
};
