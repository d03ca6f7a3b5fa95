#pragma once
// The inventory panel: a category pull-down, a list of item cells and a
// summary line (carried weight, or the price total of a barter table). The
// panel bound to an entity rebuilds its rows by itself whenever the entity or
// its inventory's contents change; clicks and drops on the rows go straight
// to the embedding screen.

#include <cstdint>
#include <vector>

#include "engine/gui/WListBox.h"
#include "engine/map/EntityHandle.h"
#include "game/gui/screens/BarterParties.h"

class WQELPullDownList;
class WQELText;

/// The game's list box: rows over the screen's own background.
class WInventoryListBox : public WListBox {
public:
    WInventoryListBox(WWindow* parent, const Rect& rect);
    ~WInventoryListBox() override;
    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }
};

/// Whether an item of the category shows under the filter.
bool categoryMatches(const String& filter, const String& category);

class WInventory : public WWindow {
public:
    WInventory(WWindow* parent, const Rect& rect, const char* const* categories, const EventCallback& rowMouseCallback,
               const EventCallback& rowDropCallback);
    ~WInventory() override;

    bool isTransparent() const override { return true; }
    void tick() override;
    virtual void refresh() {}
    virtual bool needsRefresh() { return false; }

    /// The pull-down's texts: "cat_" and each key, from the game texts.
    void fillCategories();
    void selectCategory(Event* event);

    WInventoryListBox* list = nullptr;
    EventCallback rowMouseCallback;
    EventCallback rowDropCallback;
    WQELText* summary = nullptr;
    WQELPullDownList* categoryList = nullptr;
    String filter;
    std::vector<String> categoryKeys;
};

/// The panel bound to one entity's inventory, or in trade mode to its barter offer.
class WInvActor : public WInventory {
public:
    static const char* const kCategoryKeys[];

    WInvActor(WWindow* parent, EntityHandle entity, const Rect& rect, const EventCallback& rowMouseCallback,
              const EventCallback& rowDropCallback, bool hideSummary);
    ~WInvActor() override;

    void draw(DrawContext&) override {}
    void refresh() override;
    bool needsRefresh() override;

    EntityHandle entity;
    std::uint8_t tradeMode = 0;
    /// In trade mode, the table's two sides: their prices make the total.
    BarterParties tradeParties;
    std::int32_t total = 0;
    std::uint8_t hideSummary = 0;
    EntityHandle shownEntity;
    std::int32_t shownVersion = 0;

private:
    /// What the rows were built from: each item's handle and count, in order.
    struct ShownItem {
        std::uint32_t handle;
        std::int32_t count;
        bool operator==(const ShownItem&) const = default;
    };
    std::vector<ShownItem> contents(Entity* from);

    /// The entity that holds the shown items; null when there is none.
    Entity* holder();
    /// The item's price on the barter table, 0 when this panel is neither side.
    std::int64_t tradePrice(EntityHandle item);
    String summaryText();

    std::vector<ShownItem> shownContents_;
};
