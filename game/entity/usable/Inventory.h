#pragma once
// The container a character carries: a child entity that lists the items it
// holds. What lives here so far is the list with adding and removing by
// count and the clean-up when its owner goes; weight, categories and trading
// come with the inventory rules.

#include <cstdint>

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
    static constexpr std::uint32_t kMaxItems = 65536;

    static ClassTypeInventory& classType();
    static Inventory* createUnregistered();
    /// An Inventory registered in the World's entity table; null on failure.
    static Inventory* createRegistered();

    ClassType& getClassType() override { return classType(); }
    bool isContainer() override { return true; }
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    void collectAttached(EntityHandleList& list) override;

    /// The live items, in the order they were added.
    EntityHandleList getInventory(bool all) override;
    /// Adds a live item not yet held; a count below the item's own splits
    /// that many off and adds the part.
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// Takes a held item out; a count below the item's own splits that many
    /// off, which the result names, and the rest stays.
    ActionResult removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// Removes every item from the World and empties the list.
    void destroyContents();

    // Held items
    /// Units of the held items the kind merges with.
    std::int32_t countOf(EntityHandle kind) override;
    bool hasItem(EntityHandle item) override;
    /// A held item has the "Tag Name"; an empty name matches nothing.
    bool hasItemNamed(const String& tag) override;
    /// The sum of the held items' weights.
    float getWeight() override;

    EntityHandleList items;
};
