/*
 * Shows one character's inventory, worn armour and a read-out, and turns clicks and drags on items
 * into requests queued on the Client or offers on the barter table. tick chooses the character
 * afresh, hands it to the child widgets and fits the width beside a barter table. The mouse and
 * drop handlers turn the source cell into live entities through resolve, set or clear currentItem,
 * and pick an action by item type or by the window dropped on. tick later notices the changed
 * currentItem and swaps the read-out between item and character.
 */
#include "game/gui/screens/WSquadEquip.h"

#include <algorithm>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/entity/ActionResult.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/InGameSizes.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/WSteal.h"
#include "game/net/Client.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

// The item whose drop on a trader opens a barter; dropInWorld fills it in just before it calls
// openBarter.
EntityHandle pendingBarterItem;

namespace {

const Rect kSquadInventoryRect(7, 14, 187, 458);
const Point kSquadDoneAt(220, 432);
const Rect kSquadArmourRect(225, 340, 357, 395);
const Rect kSquadArmourLabelRect(220, 306, 366, 328);
// Both the character's stats and the item description use this rectangle, so one must be hidden
// while the other shows. Its right edge also decides in keepClearOfTable whether a barter table is
// too close.
const Rect kSquadReadoutRect(217, 34, 365, 268);

/// Valid and not null: the World's slot still holds the entity the handle names.
bool namesLiveEntity(EntityHandle handle) { return liveEntity(handle) != nullptr; }

// The serial counts as well as the index: a World slot that has been given to another entity must
// not pass for the old one.
bool handlesDiffer(EntityHandle a, EntityHandle b) { return a.index != b.index || a.serial != b.serial; }

}  // namespace

std::vector<Rect> WSquadEquip::drawnFrames() const {
    // Where the background picture draws its wells.
    std::vector<Rect> frames;
    // A well that no longer fits the window is left out. At a width of 200, for example, the
    // inventory well ending at 189 stays, while those ending at 368 and 360 go.
    for (const Rect& well : {Rect(5, 12, 189, 460), Rect(214, 30, 368, 271), Rect(222, 337, 360, 398)})
        if (well.right <= width()) frames.push_back(well);
    return frames;
}

// Pins the picture to the left edge and keeps the base class's vertical offset, so the drawn wells
// stay under the fixed child rectangles when the window is narrowed.
Point WSquadEquip::imageOrigin() const {
    const Point centred = WPicture::imageOrigin();
    return Point(0, centred.y);
}

WSquadEquip::WSquadEquip(WWindow* parent, Client& client)
    : WPicture(parent, Point(0, 0), String(kBackground)), client(client) {
    // Without its picture the screen still takes its half of the column.
    if (width() == 0 || height() == 0) setSize(ingamesize::kHalfColumn);
    WGameWorld* world = view();
    // This is a first choice, needed because the inventory list below is built with it; from the
    // first tick on, chooseActor decides.
    actor = world != nullptr ? world->singleSelectedUnit() : EntityHandle();
    inventory = new WInvActor(this, actor, kSquadInventoryRect, EventCallback(this, &WSquadEquip::onItemMouse),
                              EventCallback(this, &WSquadEquip::onItemDrop), false);
    doneButton = new WQELButton(this, kSquadDoneAt, EventCallback(this, &WSquadEquip::onDone),
                                Language::interfaceTexts.Find(String("genericGui_done")), WQELButton::kSmall);
    armourSlot = new WIIArmor(this, kSquadArmourRect, EventCallback(this, &WSquadEquip::onArmourMouse),
                              EventCallback(this, &WSquadEquip::onArmourDrop));
    armourLabel =
        new WQELMediumText(this, kSquadArmourLabelRect, Language::interfaceTexts.Find(String("equipMenu_armor")), 2);
    statDisplay = new WEntityStatDisplay(this, kSquadReadoutRect);
    itemDisplay = new WItemDisplay(this, kSquadReadoutRect);
    itemDisplay->setVisible(false);
}

WSquadEquip::~WSquadEquip() = default;

WGameMain* WSquadEquip::main() { return WGameMain::current(); }

WGameWorld* WSquadEquip::view() {
    WGameMain* game = main();
    return game != nullptr ? game->worldView : nullptr;
}

void WSquadEquip::show() {
    WPicture::show();
    inventory->refresh();
}

// During a barter the trading character takes precedence over the member shown in the world view,
// so the items listed belong to the one who is trading.
EntityHandle WSquadEquip::chooseActor() const {
    WGameMain* game = main();
    if (game != nullptr && game->barter != nullptr) return game->barter->parties.player;
    WGameWorld* world = view();
    return world != nullptr ? world->shownMember() : EntityHandle();
}

void WSquadEquip::tick() {
    WPicture::tick();
    const EntityHandle chosen = chooseActor();
    // The described item belonged to the previous character, so a change of character clears it,
    // and the block below returns the read-out to the stats.
    if (handlesDiffer(chosen, actor)) {
        actor = chosen;
        currentItem = EntityHandle();
    }
    // shownItem remembers what the read-out was last set up for, so the widgets are switched when
    // the item changes and not on every tick. A handle that names nothing live brings the stats
    // back.
    if (handlesDiffer(currentItem, shownItem)) {
        shownItem = currentItem;
        const bool describing = namesLiveEntity(currentItem);
        const bool readoutShows = width() > kInventoryColumnWidth;
        itemDisplay->setVisible(readoutShows && describing);
        statDisplay->setVisible(readoutShows && !describing);
        if (describing) itemDisplay->setItem(currentItem);
    }
    // resolve takes the acting character from this field, so it has to follow actor for clicks to
    // act for the character on display. It is set before the check below, so a dead character is
    // not left behind as the previous one.
    inventory->entity = actor;
    Entity* character = liveEntity(actor);
    if (character == nullptr) {
        // The character is gone: the screen closes itself.
        if (WGameMain* game = main()) game->openWindow(0);
        return;
    }
    statDisplay->entity = actor;
    // The worn armour is the hand item at kArmourSlot, the same index that the equip requests for
    // armour use.
    armourSlot->setEntity(character->getHandItem(kArmourSlot));
    // This comes last so that, beside a table, its hiding overrides the visibility chosen above.
    keepClearOfTable();
}

void WSquadEquip::keepClearOfTable() {
    WGameMain* game = main();
    const WWindow* table = game != nullptr ? game->barterTable : nullptr;
    // Beside a trade's table the screen keeps its inventory column: its
    // picture's read-out and armour wells would lie under the table's offers.
    const bool besideTable =
        table != nullptr && table->isVisible() && table->rect().left - rect().left < kSquadReadoutRect.right;
    // The test uses the two left edges and a constant, not the current width, so narrowing the
    // screen cannot reverse the answer on the next tick. With this screen at x 0, a table at 300
    // is closer than 365 and narrows it; a table at 400 leaves the full picture.
    const std::int32_t wanted = besideTable ? kInventoryColumnWidth : pictureWidth();
    if (width() != wanted) setWidth(wanted);
    if (besideTable) {
        statDisplay->setVisible(false);
        itemDisplay->setVisible(false);
    }
    armourSlot->setVisible(!besideTable);
    armourLabel->setVisible(!besideTable);
}

std::int32_t WSquadEquip::pictureWidth() const {
    return image() != nullptr ? image()->width() : ingamesize::kHalfColumn.x;
}

// A press on the screen's background drops the described item, and the next tick shows the stats
// again.
bool WSquadEquip::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    currentItem = EntityHandle();
    return true;
}

void WSquadEquip::onDone(ButtonPressEvent*) {
    if (WGameMain* game = main()) game->openWindow(0);
}

// Returns true when both the character and the cell's item are live. On false either pointer may
// be null, so callers must leave at once. A null cell or one of another type simply yields no
// item.
bool WSquadEquip::resolve(WWindow* cell, Entity*& who, Entity*& what) const {
    auto* itemCell = dynamic_cast<WIIBase*>(cell);
    who = liveEntity(inventory->entity);
    what = itemCell != nullptr ? liveEntity(itemCell->item) : nullptr;
    return who != nullptr && what != nullptr;
}

// Asks the player how many to move; the callers treat zero as a cancelled move and queue nothing.
std::int32_t WSquadEquip::askCount(Entity& what) { return askMoveCount(parent(), what.ownHandle, false); }

void WSquadEquip::onItemMouse(IIMouseEvent* event) {
    if (event == nullptr) return;
    Entity* who = nullptr;
    Entity* what = nullptr;
    if (!resolve(event->source, who, what)) return;
    const EntityHandle self = who->ownHandle;
    const EntityHandle item = what->ownHandle;
    if (event->button == 1) {
        // With button 1 a single click just describes the item; a double click equips or uses it.
        if (event->isDouble == 0) {
            currentItem = item;
            return;
        }
        currentItem = EntityHandle();
        // Weapons, ammunition and keys go to the hand in use and armour to its own slot; whatever
        // is left is used by the character on itself.
        if (what->isWeapon() || what->isAmmo() || what->isKey()) {
            client.queueEquipItem(self, item, static_cast<std::uint32_t>(who->getCurrentHand()));
        } else if (what->isArmour()) {
            client.queueEquipItem(self, item, kArmourSlot);
        } else {
            client.queueUseItemOn(self, item, self, false);
        }
        return;
    }
    if (event->button != 2 || event->isDouble != 0) return;
    currentItem = EntityHandle();
    // A single click with button 2 moves the whole stack without a prompt, unlike a drag, which
    // asks for the count.
    const std::int32_t count = what->getCount();
    WGameMain* game = main();
    if (game == nullptr) return;
    if (game->loot != nullptr)
        client.queueGiveItemTo(self, game->loot->target, item, static_cast<std::uint32_t>(count));
    if (game->steal != nullptr)
        client.queueTransferItemWith(self, game->steal->victim, item, static_cast<std::uint32_t>(count));
    if (game->barter != nullptr && game->barterTable != nullptr) {
        // Money asks how much: a whole purse on the table paid far over a price, with no change back.
        const bool money = what->isScrip() || what->isPullTabs();
        // A count of -1 makes the table ask. A stack of 24 rounds is offered as 24, while 500
        // scrip is offered as -1 and the player enters the amount.
        game->barterTable->offerItem(parent(), game->barterTable->parties.player, item, money ? -1 : count);
    }
}

void WSquadEquip::giveInReach(Entity& who, EntityHandle receiver, Entity& what) {
    // Reach is checked before the count is asked, so the player is not prompted for a gift that
    // would be refused. A code other than zero means refusal and is reported for the giver.
    ActionResult reach = who.checkReach(receiver, 0);
    if (reach.code != 0) {
        reach.report(who.ownHandle);
        return;
    }
    const std::int32_t count = askCount(what);
    if (count != 0) client.queueGiveItemTo(who.ownHandle, receiver, what.ownHandle, static_cast<std::uint32_t>(count));
}

// Decides by the entity under the pointer: a direct gift, a barter, or a drop in the World when
// neither applies. The order matters, since the player's own units must be caught before the
// barter case.
void WSquadEquip::dropInWorld(Entity& who, Entity& what) {
    WGameWorld* world = view();
    Entity* under = world != nullptr ? liveEntity(world->hoveredEntity) : nullptr;
    Player* viewer = world != nullptr ? world->getPlayer() : nullptr;
    if (under != nullptr && (under->playerIndex == 0 || playerOf(under) == viewer)) {
        giveInReach(who, under->ownHandle, what);
        return;
    }
    const bool multiplayer = theWorld != nullptr && theWorld->multiplayer != 0;
    // Another side's entity that carries an inventory leads to a barter instead of a gift. In
    // multiplayer, or when it has no inventory, the item falls through to the plain drop below.
    if (under != nullptr && !multiplayer && liveEntity(under->getInventoryHandle()) != nullptr) {
        if (!under->canBarter() || who.isHostileTo(under->ownHandle)) {
            // No earlier check produced a result for this case, so the refusal is filled in by
            // hand and reported the same way as a failed reach check.
            ActionResult refusal;
            refusal.code = 1;
            refusal.reason = String("noBarter");
            refusal.report(who.ownHandle);
            return;
        }
        ActionResult reach = who.checkReach(under->ownHandle, 0);
        if (reach.code != 0) {
            reach.report(who.ownHandle);
            return;
        }
        // The item must be recorded before openBarter runs, so that it is already known while the
        // barter opens.
        pendingBarterItem = what.ownHandle;
        if (theWorld != nullptr && theWorld->handler != nullptr)
            theWorld->handler->openBarter(who.ownHandle, under->ownHandle);
        return;
    }
    const std::int32_t count = askCount(what);
    if (count != 0) client.queueDropItem(who.ownHandle, what.ownHandle, static_cast<std::uint32_t>(count));
}

void WSquadEquip::onItemDrop(IIDragDropEvent* event) {
    // The description is cleared before any check, so even a drop that leads to nothing returns
    // the read-out to the stats.
    currentItem = EntityHandle();
    if (event == nullptr) return;
    Entity* who = nullptr;
    Entity* what = nullptr;
    if (!resolve(event->source, who, what)) return;
    const EntityHandle self = who->ownHandle;
    const EntityHandle item = what->ownHandle;
    WWindow* target = event->target;
    if (target == nullptr) return;
    // Anything but armour dropped here is ignored; the return keeps it from being tried against
    // the later targets.
    if (target == armourSlot) {
        if (what->isArmour()) client.queueEquipItem(self, item, kArmourSlot);
        return;
    }
    if (auto* hand = dynamic_cast<WIIHand*>(target)) {
        // The hand dropped on decides the slot, in contrast to a double click, which uses the
        // character's current hand.
        client.queueEquipItem(self, item, static_cast<std::uint32_t>(hand->handIndex));
        return;
    }
    WGameWorld* world = view();
    if (world != nullptr && world->isSelfOrDescendant(target)) {
        dropInWorld(*who, *what);
        return;
    }
    if (auto* tab = dynamic_cast<WSquadMember*>(target)) {
        giveInReach(*who, tab->member, *what);
        return;
    }
    WGameMain* game = main();
    if (game == nullptr) return;
    // The target window picks one of the three receivers here. Loot and steal ask for the count
    // first, and a victim's goods move through a transfer request where loot uses a give request.
    if (game->loot != nullptr && game->loot->isSelfOrDescendant(target)) {
        const std::int32_t count = askCount(*what);
        if (count != 0) client.queueGiveItemTo(self, game->loot->target, item, static_cast<std::uint32_t>(count));
    } else if (game->steal != nullptr && game->steal->isSelfOrDescendant(target)) {
        const std::int32_t count = askCount(*what);
        if (count != 0)
            client.queueTransferItemWith(self, game->steal->victim, item, static_cast<std::uint32_t>(count));
    } else if (game->barterTable != nullptr && game->barterTable->isSelfOrDescendant(target)) {
        // The barter table asks the count itself.
        game->barterTable->offerItem(parent(), game->barterTable->parties.player, item, -1);
    }
}

void WSquadEquip::onArmourMouse(IIMouseEvent* event) {
    if (event == nullptr || event->button != 1) return;
    Entity* who = nullptr;
    Entity* what = nullptr;
    if (!resolve(event->source, who, what)) return;
    // As in the list, one click describes the armour and a double click acts on it, here by taking
    // it off.
    if (event->isDouble == 0) {
        currentItem = what->ownHandle;
        return;
    }
    currentItem = EntityHandle();
    client.queueUnequipItem(who->ownHandle, what->ownHandle);
}

void WSquadEquip::onArmourDrop(IIDragDropEvent* event) {
    currentItem = EntityHandle();
    if (event == nullptr) return;
    Entity* who = nullptr;
    Entity* what = nullptr;
    if (!resolve(event->source, who, what)) return;
    WWindow* target = event->target;
    if (target == nullptr) return;
    if (isSelfOrDescendant(target)) {
        // The event's position is relative to the target window, so the target's origin is added
        // to compare it with the list in screen coordinates. A target at (200, 300) with an event
        // at (10, 20) gives (210, 320).
        const Point origin = target->screenOrigin();
        const Point drop(origin.x + event->x, origin.y + event->y);
        const Point listOrigin = inventory->screenOrigin();
        const Rect list(listOrigin.x, listOrigin.y, listOrigin.x + inventory->width(),
                        listOrigin.y + inventory->height());
        // Armour comes off when released over the inventory list; elsewhere on this screen it
        // stays on. Right and bottom edges are outside: a list spanning x 7 to 187 accepts 186 but
        // not 187.
        if (drop.x >= list.left && drop.x < list.right && drop.y >= list.top && drop.y < list.bottom)
            client.queueUnequipItem(who->ownHandle, what->ownHandle);
        return;
    }
    if (auto* tab = dynamic_cast<WSquadMember*>(target)) {
        // No reach check here: the armour goes to the member as it is.
        const std::int32_t count = askCount(*what);
        // A zero count cancels the gift, and the armour stays with its wearer.
        if (count != 0)
            client.queueGiveItemTo(who->ownHandle, tab->member, what->ownHandle, static_cast<std::uint32_t>(count));
    }
}
