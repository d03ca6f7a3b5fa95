// The trader panel of the barter and gamble screen.
#include "game/gui/screens/WBarter.h"

#include "engine/display/DrawContext.h"
#include "engine/gui/WListBox.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/InGameSizes.h"
#include "game/gui/screens/TakeFromOther.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/world/World.h"

namespace {

const Rect kTraderListRect(211, 14, 391, 458);
const Rect kTraderDisplayRect(32, 36, 170, 164);

/// The main window's barter table, null when none is open.
WBarterTable* currentBarterTable() {
    // Looked up at each event instead of being kept, because the table is a separate window; the
    // handlers give up when there is none.
    WGameMain* main = WGameMain::current();
    return main != nullptr ? main->barterTable : nullptr;
}

}  // namespace

WBarter::WBarter(WWindow* parent, Client& client, std::uint8_t mode, const BarterParties& parties)
    : WPicture(parent, Point(0, 0), String(kBackground)), parties(parties), client(client), mode(mode) {
    // Without its picture the panel still takes its half of the column.
    if (width() == 0 || height() == 0) setSize(ingamesize::kHalfColumn);
    traderList = new WInvActor(this, parties.trader, kTraderListRect, EventCallback(this, &WBarter::onTraderItemMouse),
                               EventCallback(this, &WBarter::onTraderItemDrop), false);
    entityDisplay = new WEntityDisplay(this, kTraderDisplayRect, true);
    // The pause lasts until tearDown() releases it.
    worldPause_.set(true);
}

WBarter::~WBarter() { tearDown(); }

void WBarter::onClose() { tearDown(); }

// Both the close and the destructor come here; the flag turns the second call into nothing, so the
// pause is released once.
void WBarter::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    worldPause_.set(false);
}

void WBarter::draw(DrawContext& context) {
    if (image() != nullptr) {
        WPicture::draw(context);
        return;
    }
    const Rect all(0, 0, width(), height());
    context.rect(all, Color(26, 30, 22, 255), 1, nullptr);
    context.rect(all, Color(200, 230, 120, 255), 0, nullptr);
}

void WBarter::tick() {
    WPicture::tick();
    traderList->entity = parties.trader;
    // Index 0 is tested on its own because it stands for the null entity, which is no trader.
    if (parties.trader.index == 0 || liveEntity(parties.trader) == nullptr) {
        // The trader has gone: the screen closes.
        if (WGameMain* main = WGameMain::current()) main->openWindow(InGameWindow::kGameView);
        return;
    }
    entityDisplay->entity = traderList->entity;
}

void WBarter::onTraderItemMouse(IIMouseEvent* event) {
    if (event == nullptr || !takefromother::isWholeStackClick(*event)) return;
    Entity* item = takefromother::rowItem(event->source);
    WBarterTable* table = currentBarterTable();
    // The trader may have gone since the last tick, so it is looked up again before its row is
    // used.
    if (liveEntity(traderList->entity) == nullptr || item == nullptr || table == nullptr) return;
    // The full count is passed, so a click moves the whole stack without the keypad.
    table->offerItem(this, table->parties.trader, item->ownHandle, item->getCount());
}

void WBarter::onTraderItemDrop(IIDragDropEvent* event) {
    if (event == nullptr || takefromother::rowItem(event->source) == nullptr) return;
    WBarterTable* table = currentBarterTable();
    // Only a drop on the table counts as an offer; anywhere else the item stays with the trader.
    if (!takefromother::droppedOnto(table, event->target)) return;
    // The count of -1 makes offerItem ask how many to move.
    table->offerItem(this, table->parties.trader, event->source->item, -1);
}
