#pragma once
// An entity whose only job is to hold items for an owner. Items stay in the
// World's entity table; the inventory lists their handles, newest stack
// first, and answers the inventory operations on that list. Weight, slot and
// ownership rules belong to the owners.

#include <cstdint>
#include <vector>

#include "common/ToolBarValues.h"
#include "game/entity/Entity.h"

class Inventory : public Entity {
public:
    class ClassTypeInventory : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// An inventory listing more items than this in a file is damage.
    static constexpr std::uint32_t kMaxItems = 10000;
    /// The binary form's own version.
    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeInventory& classType();
    static Inventory* createUnregistered();
    /// An Inventory registered in the World's entity table; null on failure.
    static Inventory* createRegistered();

    ClassType& getClassType() override { return classType(); }
    bool isContainer() override { return true; }
    void initDefaults() override;
    /// Removing the inventory disposes of what it holds.
    void remove() override;
    /// An inventory lasts as long as its owner.
    void onExpired() override {}
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    void collectAttached(EntityHandleList& list) override;

    /// The live items, front to back.
    EntityHandleList getInventory(bool all) override;
    EntityHandle getInventoryHandle() override { return ownHandle; }
    /// Merges into the first listed stack that takes the item, else lists a
    /// new stack of count at the front; the result's subject is that stack.
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// Splits count off a held item (all of it when count is out of range);
    /// the result's subject is the split stack, placed nowhere.
    ActionResult removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// Removes every held item from the World and empties the list.
    void clearInventory() override;

    // Held items
    /// Units of the listed items that stack with the kind.
    std::int32_t countMatching(EntityHandle kind) override;
    /// The exact handle is listed (after dropping invalid entries).
    bool holdsItem(EntityHandle item) override;
    /// The exact handle is listed, as it stands.
    bool containsItem(EntityHandle item) override;
    /// A held item has the "Tag Name"; an empty name matches nothing.
    bool findItemNamed(const String& tag) override;
    float getWeight() override;
    /// Also every listed item's, and validate would drop nothing.
    bool weighsByHeldFields() override;
    /// Count times value of every listed item; stale entries count nothing.
    std::int32_t getValueBase() override;

    /// Drops entries whose item is gone and removes items whose count fell below 1.
    void validate();
    /// The editor form of the list, front to back.
    std::vector<InventoryListEntry> buildListEntries();

    // The field list (InventoryFields.cpp)
    void writeItemLinks(EntityStream& s);
    /// Reads "IListSz"; a count that the block's records cannot hold, or
    /// past kMaxItems, damages the read and answers false.
    bool readLinkCount(EntityStream& s, std::int32_t& size);
    /// Appends the linked items at the back, as they were written.
    void readItemLinks(EntityStream& s);
    /// A template read over the inventory: the held items reload their
    /// templates, and a local game adds the template's items unless the
    /// file just read listed items of its own.
    void readTemplateItems(EntityStream& s);
    void transferEditorList(EntityStream& s);
    /// The editor form without validation, which would change the World.
    std::vector<InventoryListEntry> heldListEntries();
    /// Empties the inventory and makes each entry again from its template.
    void rebuildFromList(const std::vector<InventoryListEntry>& entries);

    HeldField<EntityHandleList> items;
    /// Changes with every change of the list; windows redraw when it differs.
    std::uint32_t revision = 0;
    /// The last read of a file listed items: the template pass after it adds
    /// none, or a container saved with its items would get them twice.
    bool itemsReadFromFile = false;
};
