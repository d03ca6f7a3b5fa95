#pragma once
// The barter and gamble screen beside the squad equipment screen: the trader
// panel (the trader and its inventory) and the table (both offer tables and
// the buttons). Each party puts items on its own table: in barter mode the
// offers change hands when the player's is worth at least the trader's; in
// gamble mode the player rolls for both stakes. With the campaign's
// quartermaster the trader's inventory is the campaign's stock while the
// table is open, and scrip balances the two offers by itself.
//
// The table changes the local World directly, not through the commands, so
// the game refuses it in multiplayer and in a replay, and ends the replay of
// a single-player game that opens it.

#include <cstdint>

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"
#include "game/gui/screens/BarterParties.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class Client;
class IIDragDropEvent;
class IIMouseEvent;
class WEntityDisplay;
class WInvActor;
class WQELButton;

/// The trader panel: the trader and its inventory, with the World paused.
class WBarter : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/rloot";

    WBarter(WWindow* parent, Client& client, std::uint8_t mode, const BarterParties& parties);
    ~WBarter() override;

    /// Without its picture a plain panel, so the covered view does not show through.
    void draw(DrawContext& context) override;
    void tick() override;
    void onClose() override;
    void onTraderItemMouse(IIMouseEvent* event);
    void onTraderItemDrop(IIDragDropEvent* event);

    /// The sides the screen opened for.
    BarterParties parties;
    WInvActor* traderList = nullptr;
    WEntityDisplay* entityDisplay = nullptr;
    Client& client;
    /// 0 barter, 1 gamble.
    std::uint8_t mode;

private:
    /// Runs once: at the close, or at the deletion of a panel never closed.
    void tearDown();

    bool tornDown_ = false;
    WorldPauseHolder worldPause_;
};

/// The two offer tables and the buttons.
class WBarterTable : public WPicture {
public:
    static constexpr const char* kBackground = "gui/back/barter";
    static constexpr const char* kScripTemplate = "entities/items/money/scripQEL.ent";

    WBarterTable(WWindow* parent, Client& client, std::uint8_t gambleMode, const BarterParties& parties);
    ~WBarterTable() override;

    bool isTransparent() const override { return true; }
    /// The insets of the table's picture: the two offers and the odds.
    std::vector<Rect> drawnFrames() const override;
    void tick() override;
    void onClose() override;

    /// Moves count items of the stack from the owner onto its offer table; a
    /// negative count asks. The window parents the prompt and message boxes.
    void offerItem(WWindow* window, EntityHandle owner, EntityHandle item, std::int32_t count);
    /// Moves count items of the stack from the owner's offer table back to it; a negative count asks.
    void withdrawItem(WWindow* window, EntityHandle owner, EntityHandle item, std::int32_t count);
    /// The two offers change hands at once.
    void concludeTrade();
    /// The player rolls for both stakes.
    void gamble();
    /// Every offer goes back to its owner.
    void returnAllItems();
    /// The quartermaster's scrip evens out the two offers.
    void balanceScrip(WWindow* window);
    /// A trader in scrip takes no pull tabs, any other no scrip.
    bool isTradable(EntityHandle item) const;
    /// The inventory panels of both parties rebuild.
    void markInventoriesChanged();

    void onPlayerOfferMouse(IIMouseEvent* event);
    void onPlayerOfferDrop(IIDragDropEvent* event);
    void onTraderOfferMouse(IIMouseEvent* event);
    void onTraderOfferDrop(IIDragDropEvent* event);
    void onOffer(ButtonPressEvent* event);
    void onGamble(ButtonPressEvent* event);
    void onDone(ButtonPressEvent* event);
    void onCheat(ButtonPressEvent* event);

    /// The table's own copy of the two sides.
    const BarterParties parties;
    /// The quartermaster's own inventory while the stock stands in for it.
    EntityHandle savedTraderInventory;
    WInvActor* playerOffers = nullptr;
    WInvActor* traderOffers = nullptr;
    WQELButton* offerButton = nullptr;
    WQELButton* gambleButton = nullptr;
    WQELButton* doneButton = nullptr;
    WQELButton* cheatButton = nullptr;
    std::uint8_t gambleMode;
    Client& client;

private:
    WInvActor* makeOfferList(EntityHandle party, const Rect& rect, void (WBarterTable::*onMouse)(IIMouseEvent*),
                             void (WBarterTable::*onDrop)(IIDragDropEvent*));
    /// A stack of one moves without a question; a larger one asks on the keypad.
    std::int32_t askCount(WWindow* window, EntityHandle item);
    /// The offer lists' price totals as the tables stand now.
    void refreshTotals();
    void fillQuarterMasterStock(Entity& trader);
    void writeBackQuarterMasterStock();
    /// Runs once: at the close, or at the deletion of a table never closed.
    void tearDown();

    /// The barter inventories the table made, removed at its close whoever holds them then.
    EntityHandle playerOfferInventory_;
    EntityHandle traderOfferInventory_;
    EntityHandle stockInventory_;
    bool tornDown_ = false;
    /// Set while balanceScrip runs: the moves it makes do not balance again.
    bool balancingScrip_ = false;
};
