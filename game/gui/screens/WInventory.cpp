/*
 * Fills a list with the lootable items an entity holds, narrowed by the chosen category, and
 * writes a weight or price line for them. While the panel is visible, each tick compares a
 * snapshot from the last rebuild (entity, holder stamp, item handles and counts) with the current
 * state and rebuilds on a difference. Choosing a category runs the same rebuild directly. In trade
 * mode the items come from the entity's barter inventory, and the rebuild also adds up their
 * prices for the line.
 */
#include "game/gui/screens/WInventory.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Language.h"
#include "common/WImagePullDown.h"
#include "common/WQELText.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/usable/Inventory.h"
#include "game/gui/screens/WIIBase.h"

namespace {

const Rect kInventoryListRect(17, 31, 165, 402);
const Rect kInventorySummaryRect(18, 410, 151, 420);
const Rect kInventoryCategoryRect(19, 3, 149, 18);

/// The holder's change stamp: an inventory's revision, else the entity's stamp.
std::int32_t holderVersion(Entity* holder) {
    if (holder == nullptr) return 0;
    if (auto* inventory = dynamic_cast<Inventory*>(holder)) return static_cast<std::int32_t>(inventory->revision);
    return holder->changeStamp;
}

// Index and serial must both agree: the same index with another serial counts as a different
// entity.
bool sameHandle(EntityHandle a, EntityHandle b) { return a.index == b.index && a.serial == b.serial; }

// Prices are added in 64 bits and cut to the 32-bit range only here, so a sum of 3,000,000,000
// shows as 2,147,483,647 instead of wrapping to a negative number.
std::int32_t saturatedTotal(std::int64_t total) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// A carried weight as the summary counts it: not finite or negative is 0, a fraction of one is 1.
std::int32_t shownWeight(float weight) {
    if (!std::isfinite(weight) || weight <= 0.0f) return 0;
    if (weight < 1.0f) return 1;
    // As a float this constant is 2147483648, the first value too large for the result, so the cap
    // must come before the cast, which is undefined beyond the range.
    if (weight >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(weight);
}

}  // namespace

WInventoryListBox::WInventoryListBox(WWindow* parent, const Rect& rect) : WListBox(parent, rect) {
    drawBackground = false;
}

WInventoryListBox::~WInventoryListBox() = default;

bool categoryMatches(const String& filter, const String& category) {
    if (filter == String("all")) return true;
    // A group filter: it passes the eight categories below, so "ammo" shows under it and "armor"
    // does not. Other filters need an exact match.
    if (filter == String("weapons")) {
        for (const char* key :
             {"smallGuns", "bigGuns", "energyWeapons", "unarmed", "throwing", "meleeWeapons", "traps", "ammo"})
            if (category == String(key)) return true;
        return false;
    }
    return filter == category;
}

// ---- WInventory ------------------------------------------------------------------

WInventory::WInventory(WWindow* parent, const Rect& rect, const char* const* categories,
                       const EventCallback& rowMouseCallback, const EventCallback& rowDropCallback)
    : WWindow(parent, rect), rowMouseCallback(rowMouseCallback), rowDropCallback(rowDropCallback) {
    // The key table ends with a null pointer. A null table gives no keys and leaves the filter
    // empty.
    for (const char* const* key = categories; key != nullptr && *key != nullptr; ++key) categoryKeys.emplace_back(*key);
    // The first key matches entry 0, which fillCategories selects in the pull-down.
    if (!categoryKeys.empty()) filter = categoryKeys.front();
    list = new WInventoryListBox(this, kInventoryListRect);
    summary = new WQELText(this, kInventorySummaryRect, String(), 0);
    categoryList = new WQELPullDownList(this, kInventoryCategoryRect, EventCallback(this, &WInventory::selectCategory));
    fillCategories();
}

WInventory::~WInventory() = default;

void WInventory::fillCategories() {
    std::vector<String> texts;
    // Texts keep the order of the keys, because selectCategory uses the pull-down's index directly
    // as an index into categoryKeys.
    for (const String& key : categoryKeys) texts.push_back(Language::gameTexts.Find(String("cat_") + key));
    categoryList->setEntries(texts);
    categoryList->setSelectedIndex(0);
}

void WInventory::selectCategory(Event*) {
    const std::int32_t index = categoryList->getSelectedIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= categoryKeys.size()) return;
    filter = categoryKeys[static_cast<std::size_t>(index)];
    // The filter is not part of what needsRefresh compares, so without this call the rows would
    // keep the old category.
    refresh();
}

void WInventory::tick() {
    if (needsRefresh()) refresh();
}

// ---- WInvActor -------------------------------------------------------------------

const char* const WInvActor::kCategoryKeys[] = {
    "all",  "weapons", "smallGuns", "bigGuns", "energyWeapons", "unarmed", "meleeWeapons", "throwing", "traps",
    "ammo", "armor",   "food",      "chems",   "kits",          "books",   "other",        nullptr};

WInvActor::WInvActor(WWindow* parent, EntityHandle entity, const Rect& rect, const EventCallback& rowMouseCallback,
                     const EventCallback& rowDropCallback, bool hideSummary)
    : WInventory(parent, rect, kCategoryKeys, rowMouseCallback, rowDropCallback),
      entity(entity),
      hideSummary(hideSummary ? 1 : 0) {
    // Called here and not in the base constructor, where the virtual call would still reach the
    // empty base version. tradeMode is 0 at this point, so the first rows come from the ordinary
    // inventory.
    refresh();
}

WInvActor::~WInvActor() = default;

Entity* WInvActor::holder() {
    Entity* owner = liveEntity(entity);
    if (owner == nullptr) return nullptr;
    return liveEntity(tradeMode != 0 ? owner->getBarterInventoryHandle() : owner->getInventoryHandle());
}

std::vector<WInvActor::ShownItem> WInvActor::contents(Entity* from) {
    std::vector<ShownItem> items;
    if (from == nullptr) return items;
    for (EntityHandle handle : from->getInventory(false)) {
        Entity* item = liveEntity(handle);
        // A handle that no longer resolves stays in the snapshot with count 0, so an item's
        // disappearance shows up as a difference.
        items.push_back({handle.raw(), item != nullptr ? item->getCount() - item->getNLCount() : 0});
    }
    return items;
}

bool WInvActor::needsRefresh() {
    // A hidden panel does no work. The old snapshot stays, so changes made meanwhile are found on
    // the first tick after it is shown.
    if (!isVisible()) return false;
    if (!sameHandle(entity, shownEntity)) return true;
    Entity* from = holder();
    // Some stacks change their counts without touching the holder: the contents count too.
    return holderVersion(from) != shownVersion || contents(from) != shownContents_;
}

std::int64_t WInvActor::tradePrice(EntityHandle item) {
    Entity* player = liveEntity(tradeParties.player);
    if (player == nullptr) return 0;
    // Both prices are asked of the player against the trader; the side this panel shows decides
    // between the selling and the buying value.
    if (sameHandle(entity, tradeParties.player)) return player->getSellValue(tradeParties.trader, item);
    if (sameHandle(entity, tradeParties.trader)) return player->getBarterValue(tradeParties.trader, item);
    return 0;
}

void WInvActor::refresh() {
    // The entity, version and contents stored here are what needsRefresh compares; leaving one
    // stale would rebuild the panel on every tick.
    shownEntity = entity;
    Entity* from = holder();
    shownVersion = holderVersion(from);
    shownContents_ = contents(from);
    // Kept because the rows are replaced below; putting it back stops the list from jumping when a
    // count changes.
    const std::int32_t top = list->getTopIndex();
    std::int64_t sum = 0;
    std::vector<WListItem*> rows;
    const EntityHandleList items = from != nullptr ? from->getInventory(false) : EntityHandleList();
    for (EntityHandle handle : items) {
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        // A count of 5 with an NL count of 2 leaves 3 and gets a row; 5 and 5 leaves 0 and gets
        // none.
        if (std::max(item->getCount() - item->getNLCount(), 0) <= 0 || !item->isLootable()) continue;
        if (!categoryMatches(filter, item->getInventoryCategory())) continue;
        auto* row = new WIIList(rowMouseCallback, rowDropCallback);
        row->setEntity(handle);
        rows.push_back(row);
        if (tradeMode != 0) sum += tradePrice(handle);
    }
    total = saturatedTotal(sum);
    list->setItems(rows);
    list->setTopIndex(top);
    summary->setText(summaryText());
}

String WInvActor::summaryText() {
    String text;
    if (hideSummary != 0) return text;
    if (tradeMode != 0) {
        Entity* trader = liveEntity(tradeParties.trader);
        // A total of 150 reads "$150" with a scrip trader or quartermaster, and "150rp" otherwise,
        // also when the trader is gone.
        const bool scrip = trader != nullptr && (trader->bartersInScrip() || trader->isQuarterMaster());
        text.format(scrip ? "$%d" : "%drp", total);
        return text;
    }
    Entity* owner = liveEntity(entity);
    if (owner == nullptr || owner->isQuarterMaster()) return text;
    const std::int32_t weight = shownWeight(owner->getWeight());
    const std::int32_t capacity = owner->getAttributes().derived.values[Derived::MaxCarryWeight];
    // Weightless things carried still leave the line: it says they weigh nothing.
    if (capacity == 0) return text;
    text.format("%s %d/%d", Language::interfaceTexts.Find(String("equipMenu_weight")).c_str(), weight, capacity);
    return text;
}
