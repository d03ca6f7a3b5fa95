// The inventory entity: stacking on add, removal by count, validation of
// stale and emptied entries, queries and the binary form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/entity/usable/Inventory.h"

namespace {


// Adds, removes and reads go straight to an Inventory with no container around it. Some tests push
// handles into the list directly, to reach states that addToInventory would not produce.
class InventoryTest : public itemtest::ItemTest {
protected:
    Inventory* fresh() {
        Inventory* inventory = Inventory::createRegistered();
        EXPECT_NE(inventory, nullptr);
        return inventory;
    }
    /// A stack of count items of a kind; stacks of one kind merge.
    Collectable* stack(std::int32_t count, const char* kind = "ration") {
        auto* item = Entity::createOfClass<Collectable>(Collectable::classType(), true);
        item->displayName = kind;
        item->count = count;
        // A known value for one item, so the total value of an inventory can be worked out by
        // hand.
        item->valueBase = 2;
        return item;
    }
    // serialise handles both directions, and the stream set in the pair decides which. With output
    // set it writes.
    static std::string written(Inventory& inventory) {
        return persisttest::written([&](BOStream& out) {
            EntityBinaryStream pair;
            pair.output = &out;
            inventory.serialise(pair);
        });
    }
    // The result is taken from the stream, because damage shows as a failed stream. The caller can
    // then look at what the inventory holds.
    static bool readInto(Inventory& inventory, const std::string& bytes) {
        BIStream in = persisttest::over(bytes);
        EntityBinaryStream pair;
        pair.input = &in;
        inventory.serialise(pair);
        return !in.failed();
    }
};

TEST_F(InventoryTest, stacksMergeIntoTheFrontmostMatchingStackAndNewStacksGoToTheFront) {
    Inventory* inventory = fresh();
    Collectable* five = stack(5);
    // Compared with "greater than" at the end, so the test does not fix how far one add moves the
    // revision.
    const std::uint32_t before = inventory->revision;
    const ActionResult first = inventory->addToInventory(five->getHandle(), 5, 0);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(inventory->getInventory(false), EntityHandleList{first.subject});
    // The stack of 3 joins the 5 already listed. The result names that listed stack of 8, not the
    // item passed in.
    const ActionResult merged = inventory->addToInventory(stack(3)->getHandle(), 3, 0);
    ASSERT_EQ(merged.code, 0);
    EXPECT_EQ(merged.subject, first.subject) << "the out handle is the listed stack";
    ASSERT_EQ(inventory->getInventory(false).size(), 1u);
    EXPECT_EQ(liveEntity(first.subject)->getCount(), 8);
    EXPECT_GT(inventory->revision, before);

    // A second stack of the kind listed behind: a new addition goes to the front one.
    Collectable* behind = stack(1);
    // Put in the list directly, since addToInventory would merge it into the front stack and there
    // would be no second one to test with.
    inventory->items.edit().push_back(behind->getHandle());
    ASSERT_EQ(inventory->addToInventory(stack(2)->getHandle(), 2, 0).subject, first.subject);
    EXPECT_EQ(liveEntity(first.subject)->getCount(), 10);
    EXPECT_EQ(behind->count, 1);

    // Part of a stack: the rest stays where it was.
    Collectable* other = stack(4, "bandage");
    // Takes 3 of 4, so a new item holding 3 is listed and the old one keeps 1 outside the
    // inventory.
    const ActionResult part = inventory->addToInventory(other->getHandle(), 3, 0);
    ASSERT_EQ(part.code, 0);
    EXPECT_NE(part.subject, other->getHandle());
    EXPECT_EQ(other->count, 1);
    EXPECT_EQ(inventory->items.front(), part.subject);
    // Adds up every stack of the kind: 10 in the front one and 1 in the one behind. The 3 bandages
    // do not count.
    EXPECT_EQ(inventory->countMatching(first.subject), 11);

    // A unique item is always a new front entry, itself.
    Collectable* unique = stack(1);
    // It is a ration like the listed stacks, so being unique is what keeps it from merging.
    unique->setUnique(true);
    const ActionResult single = inventory->addToInventory(unique->getHandle(), 1, 0);
    EXPECT_EQ(single.subject, unique->getHandle());
    EXPECT_EQ(inventory->items.front(), unique->getHandle());
}

TEST_F(InventoryTest, addsThatCannotBeDoneChangeNothing) {
    Inventory* inventory = fresh();
    Collectable* item = stack(2);
    struct Case {
        const char* what;
        EntityHandle handle;
        std::int32_t count;
        std::int32_t code;
        const char* reason;
    };
    // A bad count gives code 1 with a reason, and an unusable handle gives code 4. The inventory
    // itself stands in for an entity that is not collectable.
    const std::vector<Case> cases = {
        {"null handle", EntityHandle(), 1, 4, ""},
        {"count 0", item->getHandle(), 0, 1, "badCount"},
        {"negative count", item->getHandle(), -3, 1, "badCount"},
        {"not collectable", inventory->getHandle(), 1, 4, ""},
    };
    for (const Case& c : cases) {
        const ActionResult result = inventory->addToInventory(c.handle, c.count, 0);
        EXPECT_EQ(result.code, c.code) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
    }
    EXPECT_TRUE(inventory->items.empty());
    ASSERT_EQ(inventory->addToInventory(item->getHandle(), 2, 0).code, 0);
    // The item is already in the list, so adding it again is refused and does not double its
    // count.
    EXPECT_EQ(inventory->addToInventory(item->getHandle(), 2, 0).code, 4) << "listed once";
    EXPECT_EQ(inventory->items.size(), 1u);
}

TEST_F(InventoryTest, removalTakesTheCountOrTheWholeStackWhenTheCountIsOutOfRange) {
    Inventory* inventory = fresh();
    Collectable* item = stack(6);
    ASSERT_EQ(inventory->addToInventory(item->getHandle(), 6, 0).code, 0);
    const EntityHandle held = inventory->items.front();
    EXPECT_EQ(inventory->removeFromInventory(held, 0, 0).reason, "badCount");
    // Taking 2 of 6 splits off a new item, while the listed one stays with 4.
    const ActionResult part = inventory->removeFromInventory(held, 2, 0);
    ASSERT_EQ(part.code, 0);
    EXPECT_NE(part.subject, held);
    EXPECT_EQ(liveEntity(part.subject)->getCount(), 2);
    EXPECT_EQ(liveEntity(held)->getCount(), 4);
    EXPECT_TRUE(inventory->holdsItem(held));

    // Both counts lie outside 1 to 3, below and above, and both take the stack of 3 whole.
    for (std::int32_t count : {-1, 99}) {
        // Kinds of their own keep these stacks from merging. As rations they would join the 4 left
        // above, and the removal would return 7.
        Collectable* again = stack(3, count < 0 ? "a" : "b");
        const EntityHandle listed = inventory->addToInventory(again->getHandle(), 3, 0).subject;
        const ActionResult whole = inventory->removeFromInventory(listed, count, 0);
        ASSERT_EQ(whole.code, 0) << count;
        EXPECT_EQ(liveEntity(whole.subject)->getCount(), 3) << count;
        EXPECT_FALSE(inventory->holdsItem(listed)) << count;
    }
    EXPECT_EQ(inventory->removeFromInventory(part.subject, 1, 0).code, 4) << "not held";
}

TEST_F(InventoryTest, validationDropsGoneAndEmptiedItemsAndStaleEntriesAreWorthNothing) {
    Inventory* inventory = fresh();
    Collectable* kept = stack(2, "kept");
    Collectable* gone = stack(3, "gone");
    Collectable* emptied = stack(1, "emptied");
    // Listed directly, so the list still has its unusable entries when the queries run.
    for (Collectable* item : {kept, gone, emptied}) inventory->items.edit().push_back(item->getHandle());
    const EntityHandle goneHandle = gone->getHandle();
    gone->remove();
    // Here the emptied stack still has its count of 1. That makes 2 * 2 for kept and 1 * 2 for
    // emptied, 6 in all, and the 3 gone items add nothing.
    EXPECT_EQ(inventory->getValueBase(), 2 * 2 + 1 * 2) << "a stale entry counts nothing";
    emptied->count = 0;
    // The call itself cleans the list: the gone item and the one with count 0 both drop out, and
    // kept remains.
    EXPECT_EQ(inventory->getInventory(false), EntityHandleList{kept->getHandle()});
    EXPECT_FALSE(inventory->holdsItem(goneHandle));
    EXPECT_FALSE(inventory->findItemNamed(String())) << "an empty tag matches nothing";
    kept->setTagName("flask");
    EXPECT_TRUE(inventory->findItemNamed("flask"));
    // Clears more than the list: the held item is removed from the world as well.
    inventory->clearInventory();
    EXPECT_TRUE(inventory->items.empty());
    EXPECT_EQ(liveEntity(kept->getHandle()), nullptr);
}

TEST_F(InventoryTest, theBinaryFormReloadsUnmergeableStacksInTheirOrderAndRefusesDamage) {
    Inventory* source = fresh();
    for (const char* kind : {"one", "two", "three"}) {
        ASSERT_EQ(source->addToInventory(stack(1, kind)->getHandle(), 1, 0).code, 0);
    }
    const std::string bytes = written(*source);
    Inventory* target = fresh();
    // Reading back with plain front adds would turn the order round to one, two, three, so the
    // order check below guards against that.
    ASSERT_TRUE(readInto(*target, bytes));
    std::vector<std::string> kinds;
    for (EntityHandle handle : target->getInventory(false)) kinds.push_back(liveEntity(handle)->displayName.c_str());
    // Each add puts its stack first; a reload keeps the order it was saved in.
    EXPECT_EQ(kinds, (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(written(*target), bytes) << "saving again writes the same bytes";

    struct Case {
        const char* what;
        std::int32_t version;
        std::uint32_t count;
    };
    // The count case keeps version 1, so its failure comes from the count. Nothing follows the two
    // numbers, so no item could be read.
    for (const Case& c : {Case{"another version", 2, 0}, Case{"a count beyond the bytes", 1, 0xFFFFFFFFu}}) {
        const std::string damaged = persisttest::written([&](BOStream& out) {
            out.writeInt(c.version);
            out.writeUInt(c.count);
        });
        // A new inventory for each case, so an empty list afterwards means that the refused read
        // added nothing.
        Inventory* empty = fresh();
        EXPECT_FALSE(readInto(*empty, damaged)) << c.what;
        EXPECT_TRUE(empty->items.empty()) << c.what;
    }
}

}  // namespace
