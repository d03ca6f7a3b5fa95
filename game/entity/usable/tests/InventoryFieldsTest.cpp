// The inventory's field list: the numbered links in entity files and saved
// games, counts that cannot be right, a template read over an inventory, and
// the editors' list of template paths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Inventory.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::ByteBuilder;

// The value a test compares for one held item. Copies made by a read have new handles, so equality
// has to rest on name, count and the part that cannot be looted.
struct Held {
    std::string name;
    std::int32_t count;
    std::int32_t notLootable;
    // Compares all three members, and a vector comparison also checks positions, so a list with
    // the right stacks in the wrong order fails.
    bool operator==(const Held&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Held. A failure then reads like "ration x5 (0)".
void PrintTo(const Held& h, std::ostream* os) { *os << h.name << " x" << h.count << " (" << h.notLootable << ")"; }

// Tests state the content they expect as Held lists and build damaged or unusual files byte by
// byte with the record helpers. The world, the template folder and the flush come from the base
// fixture.
class InventoryFieldsTest : public itemtest::ItemTest {
protected:
    Inventory* fresh() {
        Inventory* inventory = Inventory::createRegistered();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(inventory, nullptr);
        return inventory;
    }
    /// A stack of count items of a kind; stacks of one kind merge.
    Collectable* stack(std::int32_t count, const char* kind, std::int32_t notLootable = 0) {
        auto* item = Collectable::createRegistered();
        item->displayName = kind;
        item->count = count;
        item->setNLCount(notLootable);
        return item;
    }
    // Takes any Entity, so the same check serves an Inventory and a Container. The lookup result
    // is used without a null test: getInventory(false) leaves out gone items, so the handles it
    // returns resolve.
    static std::vector<Held> contents(Entity& holder) {
        std::vector<Held> held;
        for (EntityHandle handle : holder.getInventory(false)) {
            Entity* item = liveEntity(handle);
            held.push_back({item->displayName.c_str(), item->getCount(), item->getNLCount()});
        }
        return held;
    }
    // Counts the table slots whose handle resolves to a live entity. Comparing the number before
    // and after an operation shows whether a refused read or an edit left an entity behind.
    std::size_t liveEntities() {
        std::size_t n = 0;
        for (const EntityTableSlot& slot : world->table()) n += liveEntity(EntityHandle::of(slot.entity)) ? 1 : 0;
        return n;
    }
    /// An Inventory entity file whose block holds these records and the closing one.
    static std::string inventoryFile(const std::vector<std::string>& records) {
        std::string out = ByteBuilder().cstr("<entity>").cstr("2").raw(text("Inventory")).str();
        // The record count includes the closing record, hence the + 1. Two records passed in are
        // announced as 3, and the test of bad counts relies on that number.
        out += ByteBuilder().cstr("<esh>").cstr("1").u32(static_cast<std::uint32_t>(records.size() + 1)).str();
        for (const std::string& r : records) out += r;
        // The closing record has the same layout as the others: key, kind, payload size, payload.
        // The size 4 is that of the final u32.
        return out + ByteBuilder().raw(text("esbin")).i32(11).u32(4).u32(0).str();
    }
    // Length first, then the bytes, with no terminator: "ILink0" becomes 6 and six characters.
    // Because the length rules, the text may itself be a whole entity file with zero bytes in it.
    static std::string text(const std::string& s) {
        return ByteBuilder().u32(static_cast<std::uint32_t>(s.size())).str() + s;
    }
    // The size field must match the payload that follows it, four bytes for an i32.
    static std::string intRecord(const std::string& key, std::int32_t value) {
        return ByteBuilder().raw(text(key)).i32(KindInt).u32(4).i32(value).str();
    }
};

TEST_F(InventoryFieldsTest, anEntityFileCarriesEachStackWholeAndReadsThemBackInTheirOrder) {
    Inventory* source = fresh();
    Collectable* gone = stack(1, "gone");
    // Each add goes to the front, so the list ends up as ration, flask, gone, bolt. The kinds
    // differ, so nothing merges and every item is listed as itself.
    for (Collectable* item : {stack(2, "bolt", 1), gone, stack(1, "flask"), stack(5, "ration")}) {
        ASSERT_EQ(source->addToInventory(item->getHandle(), item->count, 0).code, 0);
    }
    // Removed after it was listed, so the inventory still has a stale entry when the file is
    // written.
    gone->remove();
    const std::vector<Held> expected{{"ration", 5, 0}, {"flask", 1, 0}, {"bolt", 2, 1}};
    // Files never carry the part that cannot be looted; a duplicate and a saved game do.
    const std::vector<Held> fromFile{{"ration", 5, 0}, {"flask", 1, 0}, {"bolt", 2, 0}};
    // Kept to show later that the copy holds new entities and not links to these.
    const EntityHandleList originals = source->getInventory(false);
    // The lambda gets the output stream, and the bytes written to it come back as the string. An
    // ASSERT inside it leaves the lambda and not the test, so the lines below still run after a
    // failed write.
    const std::string file =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, source->getHandle())); });
    // Keys stand in the file as plain text, so a search of the bytes finds them. Three live items
    // give the links 0 to 2.
    for (const char* key : {"IListSz", "ILink0", "ILink2", "ILinkCnt0"}) {
        EXPECT_NE(file.find(key), std::string::npos) << key;
    }
    // Links are numbered over the live items. With the stale entry counted there would be four
    // links, and the last would be ILink3.
    EXPECT_EQ(file.find("ILink3"), std::string::npos) << "a gone item is not written";

    BIStream in = persisttest::over(file);
    // The cast gives null both for a failed read and for an entity of another class, so the one
    // assertion below covers both.
    auto* copy = dynamic_cast<Inventory*>(liveEntity(readEntityFromStream(in, false)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(contents(*copy), fromFile);
    for (EntityHandle handle : copy->getInventory(false)) {
        EXPECT_EQ(std::find(originals.begin(), originals.end(), handle), originals.end()) << "items of its own";
    }
    EXPECT_EQ(contents(*source), expected) << "writing changes nothing";

    // Read again it gives the same: the order holds however often it travels.
    const std::string again =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, copy->getHandle())); });
    BIStream secondIn = persisttest::over(again);
    auto* second = dynamic_cast<Inventory*>(liveEntity(readEntityFromStream(secondIn, false)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(contents(*second), fromFile);

    // A duplicate travels the same way: the copy holds copies of the items, all of each.
    auto* duplicate = dynamic_cast<Inventory*>(liveEntity(source->duplicate()));
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(contents(*duplicate), expected);
}

TEST_F(InventoryFieldsTest, aContainerFileTakesItsItemsAlongAndRemovingTheCopyLeavesTheOriginal) {
    Container* chest = Container::createRegistered();
    ASSERT_EQ(chest->addToInventory(stack(3, "ration")->getHandle(), 3, 1).code, 0);
    // Taken from the list and not from the stack made above, because the listed handle is the one
    // the copy must not share.
    const EntityHandle item = chest->getInventory(false).front();
    const std::string file =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, chest->getHandle())); });
    BIStream in = persisttest::over(file);
    Entity* copy = liveEntity(readEntityFromStream(in, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(contents(*copy), (std::vector<Held>{{"ration", 3, 0}}));
    // Equal contents would also result from a shared handle. This check tells a copied item from a
    // linked one, which matters once the copy is removed.
    EXPECT_NE(copy->getInventory(false).front(), item);
    copy->remove();
    flush();
    EXPECT_NE(liveEntity(item), nullptr) << "the original's item is its own";
    EXPECT_EQ(contents(*chest), (std::vector<Held>{{"ration", 3, 0}}));
}

// Unlike an entity file, a saved game brings entities back under their old handles. The test
// saves, reloads into the same world, compares lists, checksum and bytes, and then moves one item
// to show that the checksum follows the lists.
TEST_F(InventoryFieldsTest, aSavedGameReloadsEveryInventoryAsItWasAndSavesTheSameBytesAgain) {
    Container* chest = Container::createRegistered();
    for (Collectable* item : {stack(4, "ration"), stack(1, "flask", 1), stack(2, "bolt")}) {
        ASSERT_EQ(chest->addToInventory(item->getHandle(), item->count, 1).code, 0);
    }
    Inventory* loose = fresh();
    Collectable* shell = stack(7, "shell");
    ASSERT_EQ(loose->addToInventory(shell->getHandle(), 7, 0).code, 0);
    const EntityHandle shellHandle = shell->getHandle();
    const EntityHandle chestHandle = chest->getHandle();
    const EntityHandle looseHandle = loose->getHandle();
    // An empty inventory that is saved with the rest, so it has to survive the reload too. It
    // receives the shell in the last part.
    const EntityHandle spareHandle = fresh()->getHandle();
    const EntityHandleList chestItems = chest->getInventory(false);
    const std::vector<Held> chestHeld = contents(*chest);

    // Saves under the saved-game flag, which the scope object holds for the length of the call.
    // The same lambda runs before and after the reload, so any difference in bytes comes from the
    // world.
    const auto save = [&] {
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
        return persisttest::written([&](BOStream& out) {
            Status status;
            ASSERT_TRUE(world->writeEntities(out, status));
        });
    };
    const std::string bytes = save();
    // Taken before the reload, as the reference for the three checksum comparisons below.
    const std::uint32_t checksum = world->stateChecksum();
    {
        // The read needs the same flag as the save. The enclosing block ends the scope before
        // save() opens its own.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
        BIStream in = persisttest::over(bytes);
        Status status;
        ASSERT_TRUE(world->readEntities(in, false, status));
    }
    // Looked up again by handle: the pointers from before the reload, such as chest, are not used
    // after it.
    Entity* reloaded = liveEntity(chestHandle);
    ASSERT_NE(reloaded, nullptr);
    // Compares handles, not just contents. New items with equal names and counts would pass the
    // next check but fail this one.
    EXPECT_EQ(reloaded->getInventory(false), chestItems) << "the same items, in their slots";
    EXPECT_EQ(contents(*reloaded), chestHeld);
    ASSERT_NE(liveEntity(looseHandle), nullptr);
    EXPECT_EQ(contents(*liveEntity(looseHandle)), (std::vector<Held>{{"shell", 7, 0}}));
    EXPECT_EQ(world->stateChecksum(), checksum);
    EXPECT_EQ(save(), bytes);

    // The checksum sees who holds what, though no item changed.
    Entity* from = liveEntity(looseHandle);
    Entity* to = liveEntity(spareHandle);
    ASSERT_NE(to, nullptr);
    // Taking all 7 moves the stack whole, so the subject is the shell itself. A smaller count
    // would split off a new item, and the checksum would change for that reason alone.
    ASSERT_EQ(from->removeFromInventory(shellHandle, 7, 0).subject, shellHandle);
    ASSERT_EQ(to->addToInventory(shellHandle, 7, 0).code, 0);
    EXPECT_NE(world->stateChecksum(), checksum);
    ASSERT_EQ(to->removeFromInventory(shellHandle, 7, 0).subject, shellHandle);
    ASSERT_EQ(from->addToInventory(shellHandle, 7, 0).code, 0);
    // Moving the shell back restores the old value, so the checksum depends on the present lists
    // and not on how often they were changed.
    EXPECT_EQ(world->stateChecksum(), checksum);
}

TEST_F(InventoryFieldsTest, countsTheBlockCannotHoldFailTheReadAndMakeNothing) {
    Collectable* item = stack(1, "flask");
    // A complete entity file for the flask, to be embedded as the payload of a link.
    const std::string linkedItem =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, item->getHandle())); });
    // The payload is a text with its own four-byte length, so the record size is the file size
    // plus 4. A file of 100 bytes gives a record size of 104.
    const std::string link = ByteBuilder()
                                 .raw(text("ILink0"))
                                 .i32(KindText)
                                 .u32(static_cast<std::uint32_t>(linkedItem.size() + 4))
                                 .raw(text(linkedItem))
                                 .str();
    struct Case {
        const char* what;
        std::int32_t count;
        bool reads;
    };
    // The block holds three records: IListSz, ILink0 and the closing one. A count of 4 therefore
    // cannot be true, while 3 passes the check although one link is present. The links that are
    // absent then add nothing.
    const std::vector<Case> cases{
        {"0xFFFFFFFF", -1, false},
        {"past the cap", static_cast<std::int32_t>(Inventory::kMaxItems) + 1, false},
        {"more links than records", 4, false},
        {"as many as there are records", 3, true},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, before the read, so entities that exist already do not
        // disturb the comparison.
        const std::size_t before = liveEntities();
        testsupport::WarningCapture warnings;
        const std::string file = inventoryFile({intRecord("IListSz", c.count), link});
        BIStream in = persisttest::over(file);
        const EntityHandle read = readEntityFromStream(in, false);
        if (c.reads) {
            ASSERT_NE(liveEntity(read), nullptr) << c.what;
            EXPECT_EQ(contents(*liveEntity(read)), (std::vector<Held>{{"flask", 1, 0}})) << c.what;
            continue;
        }
        EXPECT_EQ(liveEntity(read), nullptr) << c.what;
        // Run before counting, so that entities given up by the failed read are no longer in the
        // number.
        flush();
        EXPECT_EQ(liveEntities(), before) << c.what << ": nothing made is left";
        EXPECT_TRUE(warnings.contains("inventory list count")) << c.what;
    }
}

TEST_F(InventoryFieldsTest, linksListEachItemOnceAndNeverTheInventoryOrTheEntityReadAroundIt) {
    Inventory* inventory = fresh();
    Collectable* item = stack(2, "flask");
    // The payload is the index and the serial, two bytes each, which makes the size 4.
    const auto handleRecord = [](const std::string& key, EntityHandle h) {
        return ByteBuilder().raw(text(key)).i32(KindEntity).u32(4).u16(h.index).u16(h.serial).str();
    };
    // Four links of which one counts: the item, the item again, the inventory itself and a null
    // handle.
    const std::vector<std::string> records{
        intRecord("IListSz", 4),
        handleRecord("ILink0", item->getHandle()),
        handleRecord("ILink1", item->getHandle()),
        handleRecord("ILink2", inventory->getHandle()),
        handleRecord("ILink3", EntityHandle()),
    };
    // Starts at the field block with no entity header, because readStream fills an inventory that
    // already exists.
    std::string block = ByteBuilder().cstr("<esh>").cstr("1").u32(static_cast<std::uint32_t>(records.size())).str();
    for (const std::string& r : records) block += r;
    BIStream in = persisttest::over(block);
    ASSERT_TRUE(inventory->readStream(in, false));
    EXPECT_EQ(inventory->items, EntityHandleList{item->getHandle()});

    // In a file, a link back to the entity read around the inventory (its
    // owner) is no item: the owner must not end up holding itself.
    Container* owner = Container::createRegistered();
    // The link holds {0, 1} and not the owner's handle. It reaches the owner through the read
    // chain, which the scope below fills.
    const std::string backLink = ByteBuilder().cstr("<esh>").cstr("1").u32(2).str() + intRecord("IListSz", 1) +
                                 handleRecord("ILink0", EntityHandle{0, 1});
    Inventory* read = fresh();
    {
        const entityfiles::ChainScope<EntityHandle> reading(entityfiles::readChain(), owner->getHandle());
        BIStream deepIn = persisttest::over(backLink);
        EXPECT_TRUE(read->readStream(deepIn, true));
    }
    // Empty although the count record says 1: the refused link leaves no entry behind.
    EXPECT_TRUE(read->items.empty());
}

// Each case starts with a ration stack of 2 in front of "old name". Reading the template adds its
// 3 rations to that stack, giving 5, and puts the flask in front. The network game leaves the list
// alone but still reloads the held item's own template, and the editor does neither.
TEST_F(InventoryFieldsTest, aTemplateReadOverAnInventoryAddsItsItemsOnlyInALocalGameOutsideTheEditor) {
    // The template: a ration stack of 3 and a flask. The held items' own
    // template renames them, so a reload shows.
    Inventory* pattern = fresh();
    for (Collectable* item : {stack(1, "flask"), stack(3, "ration")}) {
        ASSERT_EQ(pattern->addToInventory(item->getHandle(), item->count, 0).code, 0);
    }
    writeTemplate("entities/misc/kit.ent", *pattern);
    Collectable* renamed = stack(1, "renamed");
    writeTemplate("entities/items/renamed.ent", *renamed);

    struct Case {
        const char* what;
        std::uint8_t local;
        std::uint8_t editor;
        std::vector<Held> held;
    };
    const std::vector<Case> cases{
        {"local game", 1, 0, {{"flask", 1, 0}, {"ration", 5, 0}, {"renamed", 1, 0}}},
        {"network game", 0, 0, {{"ration", 2, 0}, {"renamed", 1, 0}}},
        {"level editor", 1, 1, {{"ration", 2, 0}, {"old name", 1, 0}}},
    };
    for (const Case& c : cases) {
        world->startMode = c.local;
        world->editorOpen = c.editor;
        Inventory* inventory = fresh();
        Collectable* own = stack(1, "old name");
        // Points the held item at the template with the other name. If its template is read, "old
        // name" turns into "renamed".
        own->entPath = "entities/items/renamed.ent";
        ASSERT_EQ(inventory->addToInventory(own->getHandle(), 1, 0).code, 0);
        ASSERT_EQ(inventory->addToInventory(stack(2, "ration")->getHandle(), 2, 0).code, 0);
        inventory->entPath = "entities/misc/kit.ent";
        inventory->loadTemplate();
        EXPECT_EQ(contents(*inventory), c.held) << c.what;
        // The override flag must be down again after loading, or it would affect whatever is read
        // next.
        EXPECT_FALSE(entityfiles::templateOverride()) << c.what;
    }
    world->editorOpen = 0;
}

TEST_F(InventoryFieldsTest, aContainerPlacedFromATemplateGetsTheTemplatesItemsInALocalGame) {
    Container* pattern = Container::createRegistered();
    ASSERT_EQ(pattern->addToInventory(stack(2, "bolt")->getHandle(), 2, 1).code, 0);
    writeTemplate("entities/containers/crate.ent", *pattern);
    // Needed for the items to arrive, since a network game adds none from a template.
    world->startMode = 1;
    Container* placed = Container::createRegistered();
    // The container has its inventory before the template is read, so the handle can be compared
    // afterwards.
    const EntityHandle inventory = placed->getInventoryHandle();
    placed->entPath = "entities/containers/crate.ent";
    placed->loadTemplate();
    EXPECT_EQ(placed->getInventoryHandle(), inventory) << "the inventory is read over, not replaced";
    EXPECT_EQ(contents(*placed), (std::vector<Held>{{"bolt", 2, 0}}));
}

TEST_F(InventoryFieldsTest, aPlacedContainerSavedWithItsItemsGetsNoSecondSetFromItsTemplate) {
    Container* pattern = Container::createRegistered();
    ASSERT_EQ(pattern->addToInventory(stack(2, "bolt")->getHandle(), 2, 1).code, 0);
    writeTemplate("entities/containers/crate.ent", *pattern);
    world->startMode = 1;
    Container* placed = Container::createRegistered();
    placed->entPath = "entities/containers/crate.ent";
    // Gives the container its first set of bolts, as placing it in a level would, before anything
    // is saved.
    placed->loadTemplate();
    ASSERT_EQ(contents(*placed), (std::vector<Held>{{"bolt", 2, 0}}));
    ASSERT_EQ(placed->addToInventory(stack(1, "flask")->getHandle(), 1, 1).code, 0);

    // Saved with its items and loaded again in a local game: the template pass runs after the read.
    const std::string saved =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, placed->getHandle())); });
    BIStream in = persisttest::over(saved);
    auto* loaded = dynamic_cast<Container*>(liveEntity(readEntityFromStream(in, true)));
    ASSERT_NE(loaded, nullptr);
    // The list must be the flask and 2 bolts. A second set from the template would merge into the
    // bolt stack and make it 4.
    EXPECT_EQ(contents(*loaded), contents(*placed));

    // Saved empty, it is filled from its template as before.
    Container* empty = Container::createRegistered();
    // The path is set but the template is not loaded, so the file carries the path and no items.
    empty->entPath = "entities/containers/crate.ent";
    const std::string bare =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, empty->getHandle())); });
    BIStream bareIn = persisttest::over(bare);
    auto* filled = dynamic_cast<Container*>(liveEntity(readEntityFromStream(bareIn, true)));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(contents(*filled), (std::vector<Held>{{"bolt", 2, 0}}));
}

TEST_F(InventoryFieldsTest, aTemplateListWithABadCountAddsNothing) {
    // Written as raw bytes, because the normal writer takes the count from the list and cannot
    // produce -1.
    folder.write("entities/misc/bad.ent", inventoryFile({intRecord("IListSz", -1)}));
    world->startMode = 1;
    // Counted before the inventory is made, so the + 1 below is that inventory and nothing else.
    const std::size_t before = liveEntities();
    Inventory* inventory = fresh();
    testsupport::WarningCapture warnings;
    inventory->entPath = "entities/misc/bad.ent";
    inventory->loadTemplate();
    EXPECT_TRUE(inventory->items.empty());
    EXPECT_EQ(liveEntities(), before + 1);
    EXPECT_TRUE(warnings.contains("inventory list count"));
}

TEST_F(InventoryFieldsTest, theEditorsListTheStacksAndAnEditedListMakesThemAgainFromTheirTemplates) {
    Collectable* ration = stack(1, "ration");
    writeTemplate("entities/items/ration.ent", *ration);
    ration->remove();
    Inventory* notItem = fresh();
    // A valid template whose entity is an inventory and not an item. The edited list names it
    // below to show that it is refused.
    writeTemplate("entities/misc/notitem.ent", *notItem);
    notItem->remove();
    flush();

    Inventory* inventory = fresh();
    Collectable* held = stack(4, "ration", 1);
    held->entPath = "entities/items/ration.ent";
    ASSERT_EQ(inventory->addToInventory(held->getHandle(), 4, 0).code, 0);
    Collectable* plain = stack(1, "no template");
    ASSERT_EQ(inventory->addToInventory(plain->getHandle(), 1, 0).code, 0);

    std::vector<ToolBarParam> fields;
    inventory->describe(fields, false);
    // applyProperty takes the position of a field, so positions are looked up by label. The -1
    // stays if a label is missing, and the assertions stop the test before it is used as an index.
    std::int32_t itemsAt = -1, nameAt = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].label == "Items") itemsAt = static_cast<std::int32_t>(i);
        if (fields[i].label == "Display Name") nameAt = static_cast<std::int32_t>(i);
    }
    ASSERT_GE(itemsAt, 0);
    ASSERT_GE(nameAt, 0);
    // Front first, so the stack added last leads. An entry is the template path, the count and the
    // part that cannot be looted.
    EXPECT_EQ(fields[static_cast<std::size_t>(itemsAt)].inventoryList,
              (std::vector<InventoryListEntry>{{String(), 1, 0}, {String("entities/items/ration.ent"), 4, 1}}));

    // Editing another field leaves every held item as it is.
    ToolBarParam previous;
    ToolBarParam name = fields[static_cast<std::size_t>(nameAt)];
    name.text = "pack";
    inventory->applyProperty(nameAt, name, previous, false);
    // Compares handles, which shows that the items were not made again with the same contents.
    EXPECT_EQ(inventory->getInventory(false), (EntityHandleList{plain->getHandle(), held->getHandle()}));

    // The edited list: in its order, with its counts; a path that names no item makes nothing.
    const std::size_t before = liveEntities();
    // Saved now because the edit removes the item, and the handle is needed to check that.
    const EntityHandle heldHandle = held->getHandle();
    ToolBarParam edited = fields[static_cast<std::size_t>(itemsAt)];
    edited.inventoryList = {{String("entities/items/ration.ent"), 6, 2},
                            {String("entities/misc/notitem.ent"), 1, 0},
                            {String("entities/items/missing.ent"), 1, 0}};
    inventory->applyProperty(itemsAt, edited, previous, false);
    flush();
    // The name comes from the template, while 6 and 2 come from the entry and replace the
    // template's count of 1.
    EXPECT_EQ(contents(*inventory), (std::vector<Held>{{"ration", 6, 2}}));
    EXPECT_EQ(liveEntities(), before - 1) << "two stacks gone, one made, the non-item removed again";
    // The edited list still names the ration template, yet the old stack is gone: entries are made
    // afresh and not matched to held items.
    EXPECT_EQ(liveEntity(heldHandle), nullptr);
}

}  // namespace
