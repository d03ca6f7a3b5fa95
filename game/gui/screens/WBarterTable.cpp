// The offer tables of the barter and gamble screen: offers, withdrawals, the
// exchange, the gamble, the quartermaster's stock and its scrip.
#include <algorithm>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "common/Language.h"
#include "common/WImagePullDown.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/gui/WListBox.h"
#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/usable/Inventory.h"
#include "game/gui/screens/BarterOdds.h"
#include "game/gui/screens/TakeFromOther.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/world/World.h"

namespace {

const Rect kPlayerOfferRect(20, 30, 120, 220);
const Rect kTraderOfferRect(300, 30, 400, 220);
const Point kTableOfferButtonAt(32, 255);
const Point kTableDoneButtonAt(250, 255);
const Point kTableCheatButtonAt(140, 100);
/// The offer lists' rows end here; the summary line sits under them.
constexpr std::int32_t kOfferRowsHeight = 154;
/// The size without the background picture.
constexpr Point kTableSize{420, 292};

/// A party of the table: a live entity other than the null one.
Entity* tableParty(EntityHandle handle) { return handle.index != 0 ? liveEntity(handle) : nullptr; }

// Null when the party is null, has no offer inventory or has lost it, so callers need only this
// one test.
Entity* offersOf(Entity* party) { return party != nullptr ? tableParty(party->getBarterInventoryHandle()) : nullptr; }

String tableLabel(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// A stack that left one place and belongs nowhere yet: to the receiver; refused, back
/// to the giver with the add flag set; refused again, it leaves the World.
void settleStack(EntityHandle moved, Entity* receiver, Entity* giver) {
    // Code 0 means the add succeeded. The whole stack is offered each time, first to the receiver
    // and then to the giver; either of them may be null and is then passed over.
    Entity* stack = liveEntity(moved);
    if (stack == nullptr) return;
    const std::int32_t count = stack->getCount();
    if (receiver != nullptr && receiver->addToInventory(moved, count, 0).code == 0) return;
    if (giver != nullptr && giver->addToInventory(moved, count, 1).code == 0) return;
    // The handle is looked up again instead of reusing the pointer, so nothing is removed twice
    // should the stack be gone after the refused adds.
    if (Entity* left = liveEntity(moved)) left->remove();
}

/// The listed stacks leave the giver's offer table for the receiver.
void handOverOffers(const EntityHandleList& listed, Entity* giver, Entity* receiver) {
    // A null receiver is allowed: the stacks then go to the giver's own inventory, not back onto
    // its offer table.
    Entity* offers = offersOf(giver);
    if (offers == nullptr) return;
    for (EntityHandle handle : listed) {
        Entity* stack = liveEntity(handle);
        if (stack == nullptr) continue;
        // The stack is settled by the handle the removal reports, not by the listed one. If the
        // removal is refused, the stack stays on the offer table and the loop goes on with the
        // next.
        const ActionResult taken = offers->removeFromInventory(handle, stack->getCount(), 0);
        if (taken.code == 0) settleStack(taken.subject, receiver, giver);
    }
}

EntityHandleList offeredStacks(Entity* party) {
    Entity* offers = offersOf(party);
    return offers != nullptr ? offers->getInventory(false) : EntityHandleList();
}

void bumpRevision(EntityHandle handle) {
    // A handle that is null, gone or not an Inventory is passed over, so callers may pass what
    // they have without testing it.
    if (auto* inventory = dynamic_cast<Inventory*>(tableParty(handle))) ++inventory->revision;
}

}  // namespace

// ---- Building and closing ------------------------------------------------------------------

WBarterTable::WBarterTable(WWindow* parent, Client& client, std::uint8_t gambleMode, const BarterParties& parties)
    : WPicture(parent, Point(0, 0), String(kBackground)), parties(parties), gambleMode(gambleMode), client(client) {
    if (width() == 0 || height() == 0) setSize(kTableSize);
    // Only characters hold offer tables.
    auto* player = dynamic_cast<Actor*>(tableParty(parties.player));
    auto* trader = dynamic_cast<Actor*>(tableParty(parties.trader));
    // Both parties have to be characters before anything is made for either. A side left without
    // an offer table makes tick() close the screen.
    if (player != nullptr && trader != nullptr) {
        for (auto [party, made] :
             {std::pair{player, &playerOfferInventory_}, std::pair{trader, &traderOfferInventory_}}) {
            Inventory* offers = Inventory::createRegistered();
            if (offers == nullptr) continue;
            *made = offers->getHandle();
            party->setBarterInventoryHandle(*made);
        }
        if (trader->isQuarterMaster()) fillQuarterMasterStock(*trader);
    }
    // The lists come after the inventories because makeOfferList refreshes them at once, and by
    // then each party has to hold its offer table.
    playerOffers = makeOfferList(parties.player, kPlayerOfferRect, &WBarterTable::onPlayerOfferMouse,
                                 &WBarterTable::onPlayerOfferDrop);
    traderOffers = makeOfferList(parties.trader, kTraderOfferRect, &WBarterTable::onTraderOfferMouse,
                                 &WBarterTable::onTraderOfferDrop);
    // Only one of the two buttons is made and the other pointer stays null, which is why tick()
    // tests offerButton before it uses it.
    if (gambleMode == 0) {
        offerButton = new WQELButton(this, kTableOfferButtonAt, EventCallback(this, &WBarterTable::onOffer),
                                     tableLabel("barterGUI_offer"), WQELButton::kSmall);
    } else {
        gambleButton = new WQELButton(this, kTableOfferButtonAt, EventCallback(this, &WBarterTable::onGamble),
                                      tableLabel("barterGUI_gamble"), WQELButton::kSmall);
    }
    doneButton = new WQELButton(this, kTableDoneButtonAt, EventCallback(this, &WBarterTable::onDone),
                                tableLabel("genericGui_done"), WQELButton::kSmall);
    if (startState().cheatsEnabled)
        cheatButton = new WQELButton(this, kTableCheatButtonAt, EventCallback(this, &WBarterTable::onCheat),
                                     String("->cheat<-"), WQELButton::kSmall);
}

// Turns the ordinary inventory list into an offer table: no categories, the rows on top and the
// summary in the last 15 pixels. In a list 190 high the rows end at 154 and the summary spans 175
// to 190.
WInvActor* WBarterTable::makeOfferList(EntityHandle party, const Rect& rect,
                                       void (WBarterTable::*onMouse)(IIMouseEvent*),
                                       void (WBarterTable::*onDrop)(IIDragDropEvent*)) {
    auto* list = new WInvActor(this, party, rect, EventCallback(this, onMouse), EventCallback(this, onDrop), false);
    list->categoryList->hide();
    const std::int32_t w = list->width();
    const std::int32_t h = list->height();
    list->list->setRect(Rect(0, 0, w, kOfferRowsHeight));
    list->summary->setRect(Rect(10, h - 15, w - 10, h));
    // Mode and parties are set before the first refresh, so that it already works with them.
    list->tradeMode = 1;
    list->tradeParties = parties;
    list->refresh();
    return list;
}

WBarterTable::~WBarterTable() { tearDown(); }

std::vector<Rect> WBarterTable::drawnFrames() const {
    // Where the picture draws its insets.
    return {Rect(12, 22, 128, 228), Rect(292, 22, 408, 228), Rect(24, 248, 384, 286)};
}

void WBarterTable::onClose() { tearDown(); }

void WBarterTable::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    // The order matters. The offers go back first, while the parties still hold their offer tables
    // and a quartermaster still holds the stock, so goods he had offered are in the stock when it
    // is written to the campaign. Only after that do the offer tables themselves go.
    returnAllItems();
    if (!stockInventory_.isNull()) writeBackQuarterMasterStock();
    for (EntityHandle party : {parties.player, parties.trader}) {
        // The parties let go of their offer tables before these are removed below, so neither
        // keeps a handle to a removed inventory.
        if (auto* actor = dynamic_cast<Actor*>(tableParty(party))) actor->setBarterInventoryHandle(EntityHandle());
    }
    // A party that went while the table was open leaves its offer inventory behind otherwise.
    for (EntityHandle made : {playerOfferInventory_, traderOfferInventory_}) {
        if (Entity* offers = tableParty(made)) offers->remove();
    }
    // An item still waiting to be offered is forgotten, or the next table to open would take it
    // up.
    pendingBarterItem = EntityHandle();
}

// ---- The quartermaster's stock -------------------------------------------------------------

void WBarterTable::fillQuarterMasterStock(Entity& trader) {
    Inventory* stock = Inventory::createRegistered();
    // Without a stock the trader keeps its own inventory; stockInventory_ stays null, and
    // tearDown() then writes nothing back.
    if (stock == nullptr) return;
    savedTraderInventory = trader.getInventoryHandle();
    stockInventory_ = stock->getHandle();
    if (theCampaign != nullptr) {
        const std::vector<String>& tags = theCampaign->stockTags;
        const std::vector<std::int32_t>& counts = theCampaign->stockCounts;
        // Tags and counts are parallel lists, entry i of one belonging to entry i of the other.
        // The loop ends with the shorter one.
        for (std::size_t i = 0; i < tags.size() && i < counts.size(); ++i) {
            if (counts[i] <= 0) continue;
            Entity* item = liveEntity(createEntityFromFile(tags[i], 0));
            if (item == nullptr) continue;
            item->setCount(counts[i]);
            // A refused item has no owner, so it is removed instead of being left in the World.
            if (stock->addToInventory(item->ownHandle, counts[i], 1).code != 0) item->remove();
        }
    }
    // The swap happens without a campaign too; the trader then shows an empty stock.
    trader.setInventoryHandle(stockInventory_);
}

void WBarterTable::writeBackQuarterMasterStock() {
    Entity* trader = tableParty(parties.trader);
    Entity* stock = tableParty(stockInventory_);
    // The campaign's lists are rebuilt from what the stock holds now, so goods sold are missing
    // and goods bought are added. If the stock itself has gone, the lists keep their old content
    // instead of being emptied.
    if (theCampaign != nullptr && stock != nullptr) {
        theCampaign->stockTags.clear();
        theCampaign->stockCounts.clear();
        for (EntityHandle handle : stock->getInventory(false)) {
            if (Entity* item = liveEntity(handle)) theCampaign->addQuarterMasterItems(item->entPath, item->getCount());
        }
    }
    if (stock != nullptr) stock->remove();
    if (trader != nullptr) trader->setInventoryHandle(savedTraderInventory);
    // Both handles are cleared because a null stockInventory_ is the sign that no stock stands in
    // for the trader's inventory.
    stockInventory_ = EntityHandle();
    savedTraderInventory = EntityHandle();
}

// ---- Every frame ---------------------------------------------------------------------------

void WBarterTable::tick() {
    WPicture::tick();
    if (liveEntity(pendingBarterItem) != nullptr && !pendingBarterItem.isNull()) {
        const EntityHandle item = pendingBarterItem;
        // Cleared before the offer is made: offerItem can run the keypad modally, and a tick
        // during that time would find the same item again.
        pendingBarterItem = EntityHandle();
        offerItem(parent(), parties.player, item, -1);
    }
    Entity* player = tableParty(parties.player);
    Entity* trader = tableParty(parties.trader);
    if (offersOf(player) == nullptr || offersOf(trader) == nullptr) {
        // A party or its table has gone: the screen closes and gives back what it can.
        if (WGameMain* main = WGameMain::current()) main->openWindow(InGameWindow::kGameView);
        return;
    }
    refreshTotals();
    // Equal totals are enough, so two empty tables also leave the button enabled.
    if (offerButton != nullptr) offerButton->setEnabled(playerOffers->total >= traderOffers->total);
}

// ---- Offers --------------------------------------------------------------------------------

bool WBarterTable::isTradable(EntityHandle item) const {
    Entity* stack = liveEntity(item);
    // A stack that has gone counts as tradable; offerItem tests for that itself before it asks
    // here.
    if (stack == nullptr) return true;
    Entity* trader = tableParty(parties.trader);
    const bool inScrip = trader != nullptr && trader->bartersInScrip();
    return inScrip ? !stack->isPullTabs() : !stack->isScrip();
}

// Takes items from the party's inventory and puts them on its offer table. A negative count asks
// first; a count of 0 moves nothing, yet the scrip is still balanced and the panels rebuilt. Only
// the player's goods are checked with isTradable, the trader's are not.
void WBarterTable::offerItem(WWindow* window, EntityHandle owner, EntityHandle item, std::int32_t count) {
    Entity* party = tableParty(owner);
    if (party == nullptr || liveEntity(item) == nullptr) return;
    if (owner == parties.player && !isTradable(item)) {
        const String refusal = Language::gameTexts.lookup(String("barter_badItem"));
        if (window != nullptr) {
            qelErrorBox(window, refusal);
        } else {
            reportWarning("game/gui/screens/barter", 0, "%s", refusal.c_str());
        }
        return;
    }
    if (count < 0) {
        count = askCount(window, item);
        // The keypad ran modally: the party may have gone meanwhile.
        party = tableParty(owner);
        if (party == nullptr) return;
    }
    if (count != 0) {
        auto* actor = dynamic_cast<Actor*>(party);
        EntityHandle moved;
        // From here on the moved handle counts, not item: it names what actually came off, and its
        // own count is the one placed on the table.
        if (actor != nullptr && actor->removeAny(item, moved, count).code == 0) {
            Entity* offers = offersOf(party);
            Entity* stack = liveEntity(moved);
            const std::int32_t movedCount = stack != nullptr ? stack->getCount() : 0;
            // Without an offer table, or when the table refuses, the stack goes straight back to
            // the party, with no receiver to try first.
            if (stack != nullptr && (offers == nullptr || offers->addToInventory(moved, movedCount, 0).code != 0))
                settleStack(moved, nullptr, party);
        }
    }
    Entity* trader = tableParty(parties.trader);
    // balanceScrip may itself call offerItem and withdrawItem, which arrive here again; its flag
    // makes that inner call return at once. Gambling leaves the stakes unbalanced.
    if (trader != nullptr && trader->isQuarterMaster() && gambleMode == 0) balanceScrip(window);
    markInventoriesChanged();
}

// The reverse of offerItem, with the same meaning of count and the same balancing at the end. A
// stack the party refuses is settled back onto the offer table it came from.
void WBarterTable::withdrawItem(WWindow* window, EntityHandle owner, EntityHandle item, std::int32_t count) {
    Entity* party = tableParty(owner);
    if (party == nullptr || liveEntity(item) == nullptr) return;
    if (count < 0) {
        count = askCount(window, item);
        party = tableParty(owner);
        if (party == nullptr) return;
    }
    // Looked up only after the keypad has returned, since the offer table may have gone while it
    // was open.
    Entity* offers = offersOf(party);
    if (count != 0 && offers != nullptr) {
        const ActionResult taken = offers->removeFromInventory(item, count, 0);
        if (Entity* stack = taken.code == 0 ? liveEntity(taken.subject) : nullptr) {
            if (party->addToInventory(taken.subject, stack->getCount(), 0).code != 0)
                settleStack(taken.subject, nullptr, offers);
        }
    }
    Entity* trader = tableParty(parties.trader);
    if (trader != nullptr && trader->isQuarterMaster() && gambleMode == 0) balanceScrip(window);
    markInventoriesChanged();
}

std::int32_t WBarterTable::askCount(WWindow* window, EntityHandle item) {
    // The keypad opens on the main window, over both panels and the tables: on
    // the trader's panel it lay under the offer tables, its buttons out of reach.
    WWindow* above = window != nullptr && parent() != nullptr ? parent() : window;
    // The keypad runs modally: this table is not deleted before it returns.
    beginDelivery();
    const std::int32_t count = askMoveCount(above, item, false);
    endDelivery();
    return count;
}

// Counts up the revision of both inventories of each party. While the quartermaster's stock stands
// in, the trader's inventory handle names the stock, so that is the one marked.
void WBarterTable::markInventoriesChanged() {
    for (EntityHandle party : {parties.player, parties.trader}) {
        Entity* entity = tableParty(party);
        if (entity == nullptr) continue;
        bumpRevision(entity->getInventoryHandle());
        bumpRevision(entity->getBarterInventoryHandle());
    }
}

// ---- Exchanges -----------------------------------------------------------------------------

void WBarterTable::concludeTrade() {
    // No totals are compared here. onOffer does that before it calls, while onCheat skips it, so
    // any new caller has to decide for itself whether the trade is fair.
    Entity* player = tableParty(parties.player);
    Entity* trader = tableParty(parties.trader);
    if (player == nullptr || trader == nullptr) return;
    // Both lists first: the exchange is simultaneous.
    const EntityHandleList fromPlayer = offeredStacks(player);
    const EntityHandleList fromTrader = offeredStacks(trader);
    handOverOffers(fromPlayer, player, trader);
    handOverOffers(fromTrader, trader, player);
    markInventoriesChanged();
}

void WBarterTable::returnAllItems() {
    for (EntityHandle party : {parties.player, parties.trader}) {
        Entity* owner = tableParty(party);
        // The owner is giver and receiver at once: a stack refused on the first try is offered to
        // the same inventory again with the add flag set.
        if (owner != nullptr) handOverOffers(offeredStacks(owner), owner, owner);
    }
    markInventoriesChanged();
}

void WBarterTable::gamble() {
    Entity* player = tableParty(parties.player);
    auto* trader = dynamic_cast<Actor*>(tableParty(parties.trader));
    if (player == nullptr || trader == nullptr || !player->isActor()) return;
    // The stakes are read from the lists' totals, which may be behind the tables, so they are
    // brought up to date first.
    refreshTotals();
    const EntityHandleList playerStake = offeredStacks(player);
    const EntityHandleList traderStake = offeredStacks(trader);
    const Attributes& p = player->getAttributes();
    const Attributes& t = trader->getAttributes();
    GambleParties gamblers;
    gamblers.playerStake = playerOffers->total;
    gamblers.traderStake = traderOffers->total;
    gamblers.playerGambling = p.skills[Skills::Gambling];
    gamblers.traderGambling = t.skills[Skills::Gambling];
    gamblers.playerLuck = p.stats[Stats::Luck];
    gamblers.traderLuck = t.stats[Stats::Luck];
    gamblers.playerCharisma = p.stats[Stats::Charisma];
    gamblers.hate = trader->gambleHate;
    // Nothing at stake on either side: there is no game to play.
    if (std::int64_t{gamblers.playerStake} + gamblers.traderStake <= 0) return;
    const GambleOdds odds = gambleOdds(gamblers);
    // A refusal ends the game before the roll: no stake moves and the trader's hate stays as it
    // was. Refusal number 2, for example, shows the text gamble_NPCNo2.
    if (odds.refused) {
        String key;
        key.format("gamble_NPCNo%d", odds.refusalNumber);
        const String name =
            Language::entityName(Language::EntityKeys{trader->getCustomName(), trader->displayName, true});
        qelErrorBox(parent() != nullptr ? parent() : this, name + ":\n" + Language::interfaceTexts.Find(key));
        return;
    }
    const std::int32_t roll = trader->getRandom().next() % 100;
    // With a chance of 60 the rolls 0 to 59 win and 60 to 99 lose.
    const bool won = roll < odds.chance;
    trader->gambleHate = hateAfterGamble(gamblers.hate, odds.share, won, gamblers.playerStake);
    // Only the loser's stake moves. The winner's own stays on its offer table, ready for another
    // game or to be taken back.
    if (won) {
        handOverOffers(traderStake, trader, player);
    } else {
        handOverOffers(playerStake, player, trader);
    }
    markInventoriesChanged();
    // The stakes move in silence otherwise: the player is told how the game went.
    if (theWorld != nullptr)
        theWorld->postMessage(Language::interfaceTexts.Find(String(won ? "gamble_won" : "gamble_lost")), 0);
}

// ---- The quartermaster's scrip -------------------------------------------------------------

void WBarterTable::balanceScrip(WWindow* window) {
    // Compares the goods on both tables without their scrip, then puts the difference in scrip on
    // the side whose goods are worth less. The moves go through offerItem and withdrawItem, which
    // call back here, so the flag stops the recursion.
    if (balancingScrip_) return;
    const EntityHandle traderHandle = parties.trader;
    const EntityHandle playerHandle = parties.player;
    Entity* trader = tableParty(traderHandle);
    Entity* player = tableParty(playerHandle);
    Entity* traderTable = offersOf(trader);
    Entity* playerTable = offersOf(player);
    if (traderTable == nullptr || playerTable == nullptr) return;
    balancingScrip_ = true;
    // Summed in 64 bits and narrowed only when a count is set, so a long list of dear goods cannot
    // overflow.
    std::int64_t sumT = 0;
    std::int64_t sumP = 0;
    EntityHandle traderScrip;
    EntityHandle playerScrip;
    for (EntityHandle handle : traderTable->getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        if (item->isScrip()) {
            traderScrip = handle;
        } else {
            // The trader's goods count at the player's barter value and the player's goods at the
            // sell value, so the two sums come from different price calls.
            sumT += player->getBarterValue(traderHandle, handle);
        }
    }
    for (EntityHandle handle : playerTable->getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        if (item->isScrip()) {
            playerScrip = handle;
        } else {
            sumP += player->getSellValue(traderHandle, handle);
        }
    }
    Entity* traderMoney = liveEntity(traderScrip);
    Entity* playerMoney = liveEntity(playerScrip);
    if (sumP > sumT) {
        // Player's goods at 150 against 100 put 50 scrip on the trader's table. The count is set,
        // not added to, so balancing again does not pile scrip up. The scrip is made when owed,
        // not taken out of the stock.
        const std::int32_t owed = saturateToInt32(sumP - sumT);
        if (traderMoney != nullptr) {
            traderMoney->setCount(owed);
        } else if (Entity* made = liveEntity(createEntityFromFile(String(kScripTemplate), 0))) {
            made->setCount(owed);
            if (traderTable->addToInventory(made->ownHandle, owed, 1).code != 0) made->remove();
        }
        // The trader owes the difference now, so the scrip the player had put down goes back.
        if (playerMoney != nullptr) withdrawItem(nullptr, playerHandle, playerScrip, playerMoney->getCount());
    } else if (sumP < sumT) {
        // Player's goods at 100 against 160 owe 60. With 80 scrip on the table 20 go back; with 25
        // on it 35 more are offered, or as much as the purse holds. With exactly 60 the wanted
        // amount is 0 and nothing moves.
        const std::int64_t owed = sumT - sumP;
        const std::int32_t onTable = playerMoney != nullptr ? playerMoney->getCount() : 0;
        if (onTable > owed) {
            withdrawItem(nullptr, playerHandle, playerScrip, saturateToInt32(onTable - owed));
        } else {
            for (EntityHandle handle : player->getInventory(false)) {
                Entity* purse = liveEntity(handle);
                if (purse == nullptr || !purse->isScrip()) continue;
                const std::int64_t wanted = std::min<std::int64_t>(owed - onTable, purse->getCount());
                offerItem(window, playerHandle, handle, saturateToInt32(wanted));
                // Only the first scrip stack found is drawn on. Leaving here also ends the loop
                // right after offerItem has changed the inventory it was listing.
                break;
            }
        }
        if (Entity* left = liveEntity(traderScrip)) left->remove();
    } else {
        if (playerMoney != nullptr) withdrawItem(nullptr, playerHandle, playerScrip, playerMoney->getCount());
        if (traderMoney != nullptr) traderMoney->remove();
    }
    // Scrip the player took back from the trader's table does not stay with the quartermaster.
    for (EntityHandle handle : trader->getInventory(false)) {
        if (Entity* item = liveEntity(handle); item != nullptr && item->isScrip()) item->remove();
    }
    // There is no return between setting the flag and this line. One added there without clearing
    // it would switch the balancing off for the rest of the table's life.
    balancingScrip_ = false;
}

// ---- Input ---------------------------------------------------------------------------------

void WBarterTable::onPlayerOfferMouse(IIMouseEvent* event) {
    if (event == nullptr || !takefromother::isWholeStackClick(*event)) return;
    Entity* item = takefromother::rowItem(event->source);
    if (tableParty(playerOffers->entity) == nullptr || item == nullptr) return;
    // The full count takes the whole stack back without the keypad. The parent is passed as the
    // window for any message box.
    withdrawItem(parent(), parties.player, item->ownHandle, item->getCount());
}

void WBarterTable::onTraderOfferMouse(IIMouseEvent* event) {
    if (event == nullptr || !takefromother::isWholeStackClick(*event)) return;
    Entity* item = takefromother::rowItem(event->source);
    if (tableParty(traderOffers->entity) == nullptr || item == nullptr) return;
    withdrawItem(parent(), parties.trader, item->ownHandle, item->getCount());
}

void WBarterTable::onPlayerOfferDrop(IIDragDropEvent* event) {
    if (event == nullptr || takefromother::rowItem(event->source) == nullptr) return;
    // The player's goods go back only when dropped on the squad equipment screen; a drop elsewhere
    // leaves them on offer.
    if (!takefromother::onSquadEquip(WGameMain::current(), event->target)) return;
    withdrawItem(parent(), parties.player, event->source->item, -1);
}

void WBarterTable::onTraderOfferDrop(IIDragDropEvent* event) {
    if (event == nullptr || takefromother::rowItem(event->source) == nullptr) return;
    WGameMain* main = WGameMain::current();
    // The trader's goods go back only onto the trader panel, so they cannot be dragged from the
    // offer table into the squad's inventory.
    if (main == nullptr || !takefromother::droppedOnto(main->barter, event->target)) return;
    withdrawItem(parent(), parties.trader, event->source->item, -1);
}

// A list is rebuilt only when it says it needs it, so calling this each frame stays cheap. Code
// that reads a total calls this first.
void WBarterTable::refreshTotals() {
    for (WInvActor* list : {playerOffers, traderOffers})
        if (list->needsRefresh()) list->refresh();
}

void WBarterTable::onOffer(ButtonPressEvent*) {
    // The button's state dates from the last tick, and the offers may have changed since, so the
    // totals are brought up to date and compared again.
    refreshTotals();
    if (playerOffers->total >= traderOffers->total) concludeTrade();
}

void WBarterTable::onGamble(ButtonPressEvent*) { gamble(); }

void WBarterTable::onCheat(ButtonPressEvent*) { concludeTrade(); }

void WBarterTable::onDone(ButtonPressEvent*) {
    // Nothing is settled here: opening the game view closes the screen, and tearDown() then hands
    // the open offers back.
    if (WGameMain* main = WGameMain::current()) main->openWindow(InGameWindow::kGameView);
}
