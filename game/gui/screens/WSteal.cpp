/*
 * Turns clicks and drops on a victim's inventory rows into steal commands, queued on the client
 * for the single selected unit. Each tick hands the victim's handle to the list and closes the
 * window once that handle leads to no live entity. Both event handlers test the victim again, as
 * it may vanish between ticks.
 */
#include "game/gui/screens/WSteal.h"

#include "common/WImagePullDown.h"
#include "game/gui/screens/InGameSizes.h"
#include "game/gui/screens/TakeFromOther.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WInventory.h"
#include "game/net/Client.h"

namespace {

const Rect kVictimListRect(211, 14, 391, 458);
const Rect kVictimDisplayRect(32, 36, 170, 164);

/// The thief: the viewer's only selected unit; null with none or several.
EntityHandle stealingUnit() {
    WGameMain* main = WGameMain::current();
    return main != nullptr && main->worldView != nullptr ? main->worldView->singleSelectedUnit() : EntityHandle();
}

}  // namespace

WSteal::WSteal(WWindow* parent, Client& client) : WPicture(parent, Point(0, 0), String(kBackground)), client(client) {
    // Without a size from the background picture the window falls back to the half column.
    if (width() == 0 || height() == 0) setSize(ingamesize::kHalfColumn);
    // The list starts without an entity because the victim is set only after construction; tick
    // supplies it.
    victimList = new WInvActor(this, EntityHandle(), kVictimListRect, EventCallback(this, &WSteal::onVictimItemMouse),
                               EventCallback(this, &WSteal::onVictimItemDrop), false);
    if (victimList->categoryList != nullptr) victimList->categoryList->setVisible(false);
    display = new WEntityDisplay(this, kVictimDisplayRect, true);
}

WSteal::~WSteal() = default;

void WSteal::tick() {
    victimList->entity = victim;
    if (liveEntity(victim) == nullptr) {
        // Opening the game view closes this window too: nothing may follow.
        if (WGameMain* main = WGameMain::current()) main->openWindow(InGameWindow::kGameView);
        return;
    }
    WPicture::tick();
    display->entity = victimList->entity;
}

void WSteal::onVictimItemMouse(IIMouseEvent* event) {
    if (event == nullptr || liveEntity(victim) == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    if (item == nullptr || !takefromother::isWholeStackClick(*event)) return;
    const std::int32_t count = takefromother::movableCount(*item);
    // The test for a positive count also keeps a negative one from turning into a huge unsigned
    // number.
    if (count > 0) client.queueStealItem(stealingUnit(), victim, item->ownHandle, static_cast<std::uint32_t>(count));
}

void WSteal::onVictimItemDrop(IIDragDropEvent* event) {
    if (event == nullptr || liveEntity(victim) == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    WGameMain* main = WGameMain::current();
    if (item == nullptr || !takefromother::onSquadEquip(main, event->target)) return;
    // Thief and item are kept as handles taken before the count is asked for. The item may be gone
    // by the time an answer comes, so its pointer is not used afterwards and the handle is checked
    // again; a count of 0 queues nothing.
    const EntityHandle thief = stealingUnit();
    const EntityHandle what = item->ownHandle;
    const std::int32_t count = takefromother::askTakeCount(*main, takefromother::rootOf(this), thief, *item);
    if (count != 0 && liveEntity(what) != nullptr)
        client.queueStealItem(thief, victim, what, static_cast<std::uint32_t>(count));
}
