/*
 * Builds the loot window and turns clicks, drops and the take-all button into commands queued on
 * the client. Tick copies target into the list panel and the panel's handle into the entity
 * display, so target is the one handle to set from outside. The click and drop handlers find the
 * item from the event's source row, settle a count and queue the take with handles rather than
 * pointers.
 */
#include "game/gui/screens/WLoot.h"

#include "common/Language.h"
#include "common/WQELButton.h"
#include "game/gui/screens/InGameSizes.h"
#include "game/gui/screens/TakeFromOther.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/net/Client.h"

namespace {

const Rect kLootListRect(211, 14, 391, 458);
/// A medium face: the label runs onto a small face's screw. It ends left of the list.
const Point kLootTakeAllAt(42, 432);
const Rect kLootDisplayRect(32, 36, 170, 164);

/// Who takes: the viewer's first selected unit.
EntityHandle lootTaker() {
    // An empty handle comes back while there is no main window or no world view.
    WGameMain* main = WGameMain::current();
    return main != nullptr && main->worldView != nullptr ? main->worldView->firstSelectedUnit() : EntityHandle();
}

}  // namespace

// The client is held by reference, so it must outlive the window.
WLoot::WLoot(WWindow* parent, Client& client) : WPicture(parent, Point(0, 0), String(kBackground)), client(client) {
    // Without its picture the window still takes its half of the column.
    if (width() == 0 || height() == 0) setSize(ingamesize::kHalfColumn);
    // The list starts with an empty handle; tick fills it from target.
    panel = new WInvActor(this, EntityHandle(), kLootListRect, EventCallback(this, &WLoot::onItemClick),
                          EventCallback(this, &WLoot::onItemDrop), false);
    new WQELButton(this, kLootTakeAllAt, EventCallback(this, &WLoot::takeAll),
                   Language::interfaceTexts.Find(String("equipMenu_takeAll")), WQELButton::kMedium);
    display = new WEntityDisplay(this, kLootDisplayRect, true);
}

WLoot::~WLoot() = default;

void WLoot::tick() {
    // Copied before the checks below, so the list follows target even in a tick that returns
    // early.
    panel->entity = target;
    WGameMain* main = WGameMain::current();
    Entity* looted = liveEntity(target);
    if (looted == nullptr || looted->getCurrentAction() == "Closed") {
        // Opening the game view closes this window too: nothing may follow.
        if (main != nullptr) main->openWindow(InGameWindow::kGameView);
        return;
    }
    // A vehicle's load stays open beside the squad screen only while the actor shown there sits in
    // that same vehicle. Otherwise the squad screen is opened anew and the tick ends there.
    if (looted->isVehicle() && main != nullptr && main->squadEquip != nullptr) {
        const Entity* shown = liveEntity(main->squadEquip->actor);
        if (shown == nullptr || shown->vehicle != target) {
            main->openWindow(InGameWindow::kSquadEquip);
            return;
        }
    }
    WPicture::tick();
    display->entity = panel->entity;
}

void WLoot::takeAll(ButtonPressEvent*) { client.queueTakeAllFrom(lootTaker(), target); }

void WLoot::onItemClick(IIMouseEvent* event) {
    if (event == nullptr || liveEntity(target) == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    // Other clicks leave the item where it is.
    if (item == nullptr || !takefromother::isWholeStackClick(*event)) return;
    const std::int32_t count = takefromother::movableCount(*item);
    if (count > 0) client.queueTakeItemFrom(lootTaker(), target, item->ownHandle, static_cast<std::uint32_t>(count));
}

void WLoot::onItemDrop(IIDragDropEvent* event) {
    if (event == nullptr || liveEntity(target) == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    WGameMain* main = WGameMain::current();
    if (item == nullptr || main == nullptr) return;
    // The handle is copied before the keypad opens, because the item may die while it runs and the
    // pointer could not be tested afterwards.
    const EntityHandle what = item->ownHandle;
    if (takefromother::onSquadEquip(main, event->target)) {
        // Chosen before the keypad, so the count asked for and the command queued concern the same
        // unit.
        const EntityHandle taker = lootTaker();
        const std::int32_t count = takefromother::askTakeCount(*main, takefromother::rootOf(this), taker, *item);
        if (count != 0 && liveEntity(what) != nullptr)
            client.queueTakeItemFrom(taker, target, what, static_cast<std::uint32_t>(count));
        return;
    }
    // A drop on a squad member's tab gives the item to that member instead of the first selected
    // unit; other drop targets are ignored.
    if (auto* tab = dynamic_cast<WSquadMember*>(event->target)) {
        const EntityHandle taker = tab->member;
        const std::int32_t count = takefromother::askTakeCount(*main, this, taker, *item);
        // The keypad ran modally: the target may have gone meanwhile.
        if (count != 0 && liveEntity(what) != nullptr)
            client.queueTakeItemFrom(taker, target, what, static_cast<std::uint32_t>(count));
    }
}
