/*
 * Lets a character be outfitted from a shared stock of items and then saved. The screen owns the
 * common decisions, such as where a drop landed, how many pieces to move and what the character is
 * worth, while WQMLoot handles the stock half and WMultiEquip the character half. Taking from the
 * stock copies an item, and giving one back destroys it, so the stock's own items stay as they
 * were built. Click and drop handlers end by calling updatePoints, so the portrait follows each
 * change. Saving takes one of two routes, and on success both remove the character entity.
 */
#include "game/gui/screens/WQMScreen.h"

#include <vector>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELStatus.h"
#include "common/WQELText.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/usable/Inventory.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/screens/TakeFromOther.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WPortrait.h"

// Held as a handle rather than a pointer: once the inventory is gone, liveEntity answers null and
// the next screen builds a new one.
EntityHandle WQMScreen::quartermasterStock;

namespace {

const Point kQMSaveAt(470, 500);
const Point kQMBackAt(470, 540);
// The halves meet at x = 400 and end at y = 472, so the two buttons above lie below both. List and
// cell rects count from their half's corner: x 211 in the stock half is 611 on the screen.
const Rect kQMStockHalf(400, 0, 800, 472);
const Rect kQMStockListRect(211, 14, 391, 458);
const Rect kQMItemDisplayRect(32, 36, 180, 270);
const Rect kQMCharacterHalf(0, 0, 400, 472);
const Point kQMPortraitAt(63, 37);
const Rect kQMInventoryRect(216, 14, 396, 458);
const Rect kQMHand1Rect(32, 181, 164, 236);
const Rect kQMHand2Rect(32, 287, 164, 342);
const Rect kQMArmourRect(32, 385, 164, 440);
const Rect kQMHand1Label(25, 150, 171, 172);
const Rect kQMHand2Label(25, 252, 171, 274);
const Rect kQMArmourLabel(25, 356, 171, 378);
// Slot numbers are 0 and 1 for the hands and 2 for armour. They are not the codes of classifyDrop,
// where the same three places are 2, 3 and 4.
constexpr std::int32_t kQMArmourSlot = 2;

/// Where a character built from a ready-made template is saved: the
/// saved-characters folder, never over the template's own files.
const char* const kQMSavedCharacterFolder = "user/char/";

// Null both for a handle with no live entity and for an entity that is not an Actor, so callers
// need one test.
Actor* qmActor(EntityHandle handle) { return dynamic_cast<Actor*>(liveEntity(handle)); }

String qmText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// A fresh copy of the item with the count, placed nowhere; null when the copy failed.
Entity* qmCopy(Entity& item, std::int32_t count) {
    Entity* copy = liveEntity(item.duplicate());
    if (copy != nullptr) copy->setCount(count);
    return copy;
}

/// Into the actor's inventory; an item the inventory refuses is not kept.
void qmStow(Actor& actor, Entity& item) {
    if (actor.addToInventory(item.ownHandle, item.getCount(), 0).code != 0) item.remove();
}

}  // namespace

// One set of hooks serves all screens and is created on the first call. An empty hook means the
// real window is used.
WQMScreen::Prompts& WQMScreen::prompts() {
    static Prompts hooks;
    return hooks;
}

WQMScreen::WQMScreen(WWindow* parent, EntityHandle character)
    : WPicture(parent, Point(0, 0), String(kBackground)), character(character) {
    // Without its picture the screen still covers the 800 x 600 it lays out.
    if (width() == 0 || height() == 0) setSize(Point(800, 600));
    // In the middle of a larger display, as the character window before it.
    centreInParent();
    Entity* stock = liveEntity(quartermasterStock);
    // Built again when the handle finds nothing alive, or finds an entity of another class.
    if (stock == nullptr || !(stock->getClassType().getClassName() == "Inventory")) buildStock();
    // Has to follow buildStock, because the list is handed the stock's handle as it is at this
    // moment.
    stockList = new WQMLoot(this, quartermasterStock, character);
    equipPanel = new WMultiEquip(this, character);
    // Writes to the portrait inside equipPanel, so that panel must exist first.
    updatePoints();
    new WQELButton(this, kQMSaveAt, EventCallback(this, &WQMScreen::save), qmText("genericGui_save"),
                   WQELButton::kSmall);
    new WQELButton(this, kQMBackAt, EventCallback(this, &WQMScreen::back), qmText("genericGui_back"),
                   WQELButton::kSmall);
}

WQMScreen::~WQMScreen() = default;

void WQMScreen::onParentResized(const Point&) { centreInParent(); }

void WQMScreen::buildStock() {
    Inventory* stock = Inventory::createRegistered();
    // Stored before the null test: a failed creation leaves an empty handle, and the next screen
    // tries again.
    quartermasterStock = stock != nullptr ? stock->getHandle() : EntityHandle();
    if (stock == nullptr) return;
    const std::vector<String>& paths = multiplayerItemTemplates();
    // The status window refuses a close: it goes when the stock is built.
    auto* progress = new WQELStatus(parent());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Entity* item = liveEntity(createEntityFromFile(paths[i], 0));
        if (item == nullptr) {
            reportWarning("game/gui/quartermaster", __LINE__, "stock item %s did not load", paths[i].c_str());
        } else {
            item->setCount(1);
            // An item the stock refuses is removed at once, since nothing else would hold it.
            if (stock->addToInventory(item->ownHandle, 1, 0).code != 0) item->remove();
        }
        // The casts keep this from being an integer division, which would give 0 each time. With
        // 20 templates it runs from 0 to 19/20, or 0.95; an empty list never gets here, so there
        // is no division by zero.
        progress->setFraction(static_cast<float>(i) / static_cast<float>(paths.size()));
    }
    delete progress;
}

void WQMScreen::showItem(EntityHandle item) {
    // An item that is no longer alive leaves the display showing what it had.
    if (liveEntity(item) != nullptr) stockList->itemDisplay->setItem(item);
}

void WQMScreen::updatePoints() {
    Entity* who = liveEntity(character);
    // The value is converted to points for one piece and then multiplied by the count. A character
    // that is gone counts as 0.
    const std::int32_t points = who != nullptr ? Tables::valueToPoints(who->getValueBase()) * who->getCount() : 0;
    equipPanel->portrait->setPoints(points);
}

std::int32_t WQMScreen::classifyDrop(WWindow* target) const {
    if (target == nullptr) return 0;
    if (stockList->isSelfOrDescendant(target)) return 5;
    // The three slots are asked before the whole panel because they are inside it; the other way
    // round, a drop on a slot would be reported as 1.
    if (equipPanel->hand1Slot->isSelfOrDescendant(target)) return 2;
    if (equipPanel->hand2Slot->isSelfOrDescendant(target)) return 3;
    if (equipPanel->armourSlot->isSelfOrDescendant(target)) return 4;
    if (equipPanel->isSelfOrDescendant(target)) return 1;
    return 0;
}

std::int32_t WQMScreen::askCount(EntityHandle item, bool alwaysAsk) {
    if (const auto& ask = prompts().count) return ask(this, item, alwaysAsk);
    return askMoveCount(this, item, alwaysAsk);
}

void WQMScreen::back(ButtonPressEvent*) { close(kCancel); }

// A ready-made character is written straight to the saved-characters folder under its template's
// file name; any other goes through the save screen. A failure or a cancel returns with the screen
// open and the character still there to be changed.
void WQMScreen::save(ButtonPressEvent*) {
    Actor* who = qmActor(character);
    if (who == nullptr) return;
    // A ready-made character carries no delta: its rules are its template's.
    const bool readyMade = isMultiplayerCharacter(character);
    if (!readyMade && !deltaIsValid(*who)) {
        showError(Language::errorText(String("char_invalid")));
        return;
    }
    if (readyMade) {
        String folder, name, extension;
        // Only the name is kept from the split: a template file named scout is saved as scout with
        // the chr extension under user/char, whatever folder it came from.
        FileManager::splitPath(who->entPath, &folder, &name, &extension);
        const String path = FileManager::makePath(String(kQMSavedCharacterFolder), name, String("chr"));
        if (!writeSafely(path)) {
            showError(Language::interfaceTexts.Find(String("saveFile_fail")));
            return;
        }
        // Removed only after the file is written, so a failed write costs the player nothing.
        who->remove();
        close(kOk);
        return;
    }
    const auto& runSave = prompts().saveScreen;
    const std::int32_t result =
        runSave ? runSave(this, character) : (new WSaveCharScreen(this, character, true))->execute();
    if (result != kOk) return;
    close(kOk);
    // Looked up again by handle, because the save screen ran since the pointer was fetched.
    if (Entity* saved = liveEntity(character)) saved->remove();
}

// Tries the delta on a scratch actor so that the character itself is not altered by the test. The
// scratch actor is removed whatever the outcome, and failing to create one counts as invalid.
bool WQMScreen::deltaIsValid(Actor& who) {
    Actor* scratch = Actor::createRegistered();
    if (scratch == nullptr) return false;
    const bool valid = scratch->applyCharacterDelta(who.characterDelta, 0);
    scratch->remove();
    return valid;
}

bool WQMScreen::writeSafely(const String& path) {
    // Written whole in memory first: a character that cannot be written never replaces the file.
    Ref<StringFile> bytes = makeRef<StringFile>();
    {
        // The inner block destroys the stream before the bytes are read below.
        BOStream out(true, bytes.get());
        // Both the writer's answer and the stream's state must be good; until then no folder or
        // file has been touched.
        if (!writeCharacterFile(out, character) || out.failed()) return false;
    }
    // The folder may not exist yet on a fresh data folder: one level at a time.
    fileManager().makeFolder(String("user"));
    fileManager().makeFolder(String(kQMSavedCharacterFolder));
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return false;
    const String& text = bytes->text();
    const auto size = static_cast<std::int32_t>(text.length());
    // A short write fails before commit is reached: 300 of 500 bytes makes the first half false,
    // and commit is not called.
    return file->write(text.c_str(), size) == size && file->commit();
}

void WQMScreen::showError(const String& message) {
    if (const auto& error = prompts().error) {
        error(this, message);
    } else {
        qelErrorBox(this, message);
    }
}

// ---- The stock --------------------------------------------------------------------------

WQMLoot::WQMLoot(WQMScreen* screen, EntityHandle stock, EntityHandle character)
    : WWindow(screen, kQMStockHalf), screen(screen), character(character) {
    panel = new WInvActor(this, stock, kQMStockListRect, EventCallback(this, &WQMLoot::onItemClick),
                          EventCallback(this, &WQMLoot::onItemDrop), true);
    itemDisplay = new WItemDisplay(this, kQMItemDisplayRect);
    Entity* held = liveEntity(stock);
    if (held != nullptr) {
        const EntityHandleList items = held->getInventory(false);
        // Shows the first stock item from the start; with an empty stock the display is left
        // alone.
        if (!items.empty()) itemDisplay->setItem(items.front());
    }
}

WQMLoot::~WQMLoot() = default;

void WQMLoot::onItemClick(IIMouseEvent* event) {
    if (event == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    Actor* buyer = qmActor(character);
    // A double click neither shows nor buys; it only reaches the points update.
    if (item != nullptr && event->isDouble == 0) {
        if (event->button == 1) {
            screen->showItem(item->ownHandle);
        } else if (event->button == 2 && buyer != nullptr) {
            // Button 2 buys a single piece without asking. If the inventory has no place for the
            // copy, qmStow removes it.
            if (Entity* copy = qmCopy(*item, 1)) qmStow(*buyer, *copy);
        }
    }
    screen->updatePoints();
}

void WQMLoot::onItemDrop(IIDragDropEvent* event) {
    if (event == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    Actor* buyer = qmActor(character);
    if (item != nullptr && buyer != nullptr) {
        const std::int32_t where = screen->classifyDrop(event->target);
        if (where == 1) {
            // Always asked, even for one: the stock's count is no limit.
            const std::int32_t count = screen->askCount(item->ownHandle, true);
            if (count > 0 && liveEntity(item->ownHandle) != nullptr) {
                if (Entity* copy = qmCopy(*item, count)) qmStow(*buyer, *copy);
            }
        } else if ((where == 2 || where == 3) != (where == 4) && (where == 4) == item->isArmour()) {
            // Reached with armour over the armour slot, or anything else over a hand. Armour over
            // hand 1 passes the first half of the test but fails the second, as false == true;
            // codes 0 and 5 fail the first half.
            if (Entity* copy = qmCopy(*item, 1)) {
                EntityHandle displaced;
                // Turns the drop code into a slot number: 2 becomes 0, 3 becomes 1 and 4 becomes
                // 2.
                const std::int32_t slot = where == 2 ? 0 : where == 3 ? 1 : kQMArmourSlot;
                if (buyer->putInSlot(copy->ownHandle, displaced, slot, 0).code != 0) {
                    // A refused copy is in no slot and no inventory, so it is removed here.
                    copy->remove();
                } else if (Entity* out = liveEntity(displaced)) {
                    // What the slot held before moves to the inventory, and is lost if the
                    // inventory refuses it.
                    qmStow(*buyer, *out);
                }
            }
        }
    }
    screen->updatePoints();
}

// ---- The character -----------------------------------------------------------------------

WMultiEquip::WMultiEquip(WQMScreen* screen, EntityHandle character)
    : WWindow(screen, kQMCharacterHalf), screen(screen), character(character) {
    portrait = new WPortrait(this, kQMPortraitAt);
    portrait->setShowPoints(true);
    portrait->setEntity(character);
    panel = new WInvActor(this, character, kQMInventoryRect, EventCallback(this, &WMultiEquip::onItemClick),
                          EventCallback(this, &WMultiEquip::onItemDrop), false);
    // The same two callbacks serve all three cells; slotOf tells the cells apart by the event's
    // source.
    const EventCallback click(this, &WMultiEquip::onSlotClick);
    const EventCallback drop(this, &WMultiEquip::onSlotDrop);
    hand1Slot = new WIIArmor(this, kQMHand1Rect, click, drop);
    hand2Slot = new WIIArmor(this, kQMHand2Rect, click, drop);
    armourSlot = new WIIArmor(this, kQMArmourRect, click, drop);
    new WQELMediumText(this, kQMHand1Label, qmText("equipMenu_hand1"), 2);
    new WQELMediumText(this, kQMHand2Label, qmText("equipMenu_hand2"), 2);
    new WQELMediumText(this, kQMArmourLabel, qmText("equipMenu_armor"), 2);
}

WMultiEquip::~WMultiEquip() = default;

void WMultiEquip::show() {
    WWindow::show();
    panel->refresh();
}

void WMultiEquip::tick() {
    Actor* who = qmActor(character);
    // The order must match the slot numbers, as the index is passed to getHandItem. Since the
    // cells are filled again each tick, the handlers change only the actor and never the cells.
    WIIArmor* const slots[] = {hand1Slot, hand2Slot, armourSlot};
    for (std::int32_t slot = 0; slot < 3; ++slot)
        slots[slot]->setEntity(who != nullptr ? who->getHandItem(slot) : EntityHandle());
}

std::int32_t WMultiEquip::slotOf(WWindow* cell) const {
    if (cell == hand1Slot) return 0;
    if (cell == hand2Slot) return 1;
    if (cell == armourSlot) return kQMArmourSlot;
    return -1;
}

void WMultiEquip::touchInventory() {
    Entity* who = liveEntity(character);
    // A missing character or inventory ends up as a null here, and then nothing is raised.
    if (auto* held = dynamic_cast<Inventory*>(who != nullptr ? liveEntity(who->getInventoryHandle()) : nullptr))
        ++held->revision;
}

void WMultiEquip::onItemClick(IIMouseEvent* event) {
    if (event == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    Actor* who = qmActor(character);
    if (item != nullptr && who != nullptr) {
        if (event->button == 1 && event->isDouble == 0) {
            screen->showItem(item->ownHandle);
        } else if (event->button == 1) {
            // A double click with button 1: armour asks for the armour slot, anything else for
            // hand 1, whatever hand 2 holds.
            EntityHandle taken;
            who->equip(item->ownHandle, taken, item->isArmour() ? kQMArmourSlot : 0);
        } else if (takefromother::isWholeStackClick(*event)) {
            // The whole entity goes, with its full count and no question asked. Nothing is added
            // to the stock, which still has its own piece.
            item->remove();
            touchInventory();
        }
    }
    screen->updatePoints();
}

void WMultiEquip::onItemDrop(IIDragDropEvent* event) {
    if (event == nullptr) return;
    Entity* item = takefromother::rowItem(event->source);
    Actor* who = qmActor(character);
    if (item != nullptr && who != nullptr) {
        const std::int32_t where = screen->classifyDrop(event->target);
        EntityHandle taken;
        // An item dropped on a slot of the wrong kind matches none of these branches and stays
        // where it is.
        if ((where == 2 || where == 3) && !item->isArmour()) {
            who->equip(item->ownHandle, taken, where == 2 ? 0 : 1);
        } else if (where == 4 && item->isArmour()) {
            who->equip(item->ownHandle, taken, kQMArmourSlot);
        } else if (where == 5) {
            // The handle is copied before the prompt runs, because the item may be gone when it
            // returns; the pointer is then fetched anew.
            const EntityHandle sold = item->ownHandle;
            const std::int32_t count = screen->askCount(sold, false);
            if (Entity* still = liveEntity(sold); still != nullptr && count > 0) {
                // Giving back 4 of 10 leaves 6; giving back all 10 leaves 0, and the entity is
                // removed.
                still->setCount(still->getCount() - count);
                if (still->getCount() <= 0) still->remove();
            }
        }
    }
    touchInventory();
    screen->updatePoints();
}

void WMultiEquip::onSlotClick(IIMouseEvent* event) {
    if (event == nullptr) return;
    const std::int32_t slot = slotOf(event->source);
    Actor* who = qmActor(character);
    if (slot >= 0 && who != nullptr) {
        // Tested before the plain click: a double click also has button 1 and would otherwise just
        // show the item.
        const bool unequip = takefromother::isWholeStackClick(*event) || (event->button == 1 && event->isDouble != 0);
        if (unequip) {
            EntityHandle item;
            who->unequipToInventory(slot, item);
        } else if (event->button == 1) {
            screen->showItem(who->getHandItem(slot));
        }
    }
    touchInventory();
    screen->updatePoints();
}

void WMultiEquip::onSlotDrop(IIDragDropEvent* event) {
    if (event == nullptr) return;
    const std::int32_t slot = slotOf(event->source);
    Actor* who = qmActor(character);
    if (slot >= 0 && who != nullptr) {
        const std::int32_t where = screen->classifyDrop(event->target);
        // Only the inventory side and the stock accept an item dragged out of a slot; dropping it
        // on another slot changes nothing.
        if (where == 1) {
            EntityHandle item;
            who->unequipToInventory(slot, item);
        } else if (where == 5) {
            EntityHandle removed;
            // The item leaves the slot first and is destroyed only if that succeeded, so a refusal
            // keeps it equipped.
            if (who->removeFromSlot(slot, removed).code == 0) {
                if (Entity* gone = liveEntity(removed)) gone->remove();
            }
        }
    }
    touchInventory();
    screen->updatePoints();
}
