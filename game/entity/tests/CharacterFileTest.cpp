// Character files: the kind-1 form written byte for byte, read back with its
// multiplayer items, the built-in characters as entity files, and damaged or
// foreign bytes refused without leaving anything behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/core/CharacterDelta.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::over;
using persisttest::written;
using testsupport::ByteBuilder;

/// A stackable item with a count.
class TestItem : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override {
            // Counts creations, whether the item survives or not, so a test can tell an item that
            // was never made from one made and then removed.
            ++made;
            return setUpNewEntity(new TestItem(), *this, registered);
        }
        String getClassName() override { return String("TestItem"); }
        std::int32_t getClassFlags() override { return kPlaceable; }
        std::int32_t made = 0;
    };
    // One type object serves the whole process, so made keeps growing from test to test; compare
    // it with a value taken beforehand.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    bool isCollectable() override { return true; }
    std::int32_t getCount() override { return count; }
    void setCount(std::int32_t n) override { count = n; }
    std::int32_t count = 1;
};

/// A holder of items standing in for an actor's inventory entity.
class TestPack : public Entity {
public:
    // The pack shares the item's class type, so it needs no registration of its own.
    ClassType& getClassType() override { return TestItem::type(); }
    EntityHandleList getInventory(bool) override { return items; }
    // Accepts whatever it is given and ignores the count and slot arguments; the item's own count
    // is what the writer later sees. Code 0 reports success.
    ActionResult addToInventory(EntityHandle item, std::int32_t, std::int32_t) override {
        items.push_back(item);
        ActionResult result;
        result.code = 0;
        return result;
    }
    // The base's attached entities come first, then the carried items, so whoever gathers what
    // belongs to the pack finds its contents too.
    void collectAttached(EntityHandleList& list) override {
        Entity::collectAttached(list);
        list.insert(list.end(), items.begin(), items.end());
    }
    EntityHandleList items;
};

const char* const kPistol = "entities/items/mp_pistol.ent";
const char* const kAmmo = "entities/items/mp_ammo.ent";
const char* const kRock = "entities/items/rock.ent";

class CharacterFileTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        // Dictionaries are made to open their files through the file manager, so the table written
        // below is the one that gets read. The old opener is kept for TearDown.
        previousOpener = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        // The class registry outlives a single test, so the type is registered just the first
        // time.
        if (findEntityClassIndex(String("TestItem")) < 0) registerEntityClass(&TestItem::type());
        // The rock is left out of the table on purpose, though it gets a template below: when a
        // rock is refused, the reason is the table and not an absent file.
        folder.write("tables/multiplayer items.txt",
                     std::string("MultiplayerItems = { \"") + kPistol + "\" \"" + kAmmo + "\" }\n");
        // Drops a list remembered from an earlier test, so the new table is read.
        resetMultiplayerItemsForTests();
        for (const char* path : {kPistol, kAmmo, kRock}) {
            TestItem* item = makeItem(path, 1);
            writeTemplate(path, *item);
            // The items served just to write the templates; the flush after the loop takes them
            // out of the world, so they do not count among its entities.
            item->remove();
        }
        world->flushDeletedEntities();
    }
    void TearDown() override {
        // The list read from this test's table is forgotten and the opener put back before the
        // base fixture tears down.
        resetMultiplayerItemsForTests();
        Dictionary::setFileOpener(previousOpener);
        PersistTest::TearDown();
    }

    // Creates a registered item in the world and raises made by one, so take any counts to compare
    // with afterwards.
    TestItem* makeItem(const char* path, std::int32_t count) {
        auto* item = static_cast<TestItem*>(TestItem::type().create(true));
        item->entPath = path;
        item->count = count;
        return item;
    }

    // A small delta with a race, a name and an age of 30. The order of the changes matters: the
    // files are compared byte for byte, and the test of damaged bytes removes the race by erasing
    // the first entry.
    static CharacterDelta creation() {
        CharacterDelta delta;
        delta.raceName = "Sereth";
        delta.name = "Ash";
        delta.changes = {packChangeWord(ChangeRace, 0, 0), packChangeWord(ChangeName, 0, 0),
                         packChangeWord(ChangeAge, 0, 30)};
        return delta;
    }

    Dictionary::FileOpener previousOpener;

    std::int32_t liveEntities() {
        // Removed entities stay until they are flushed, so without this step the count would
        // include ones already on their way out.
        world->flushDeletedEntities();
        return world->countEntities();
    }
};

std::string deltaBytes(CharacterDelta delta) {
    // ASSERT_TRUE leaves its function with a plain return, so it has to sit in a lambda that
    // returns nothing; deltaBytes itself returns a string and could not hold it.
    return written([&](BOStream& out) { ASSERT_TRUE(delta.write(out)); });
}

// Writes the length as 32 bits and then the bare characters, the form of the item paths in the
// file.
ByteBuilder& appendText(ByteBuilder& b, std::string_view s) {
    return b.u32(static_cast<std::uint32_t>(s.size())).raw(s);
}

/// A kind-1 character file with the given lists.
std::string deltaFile(const CharacterDelta& delta, const std::vector<std::string>& paths,
                      const std::vector<std::int32_t>& counts, const char* version = "1") {
    // Layout: tag, version as text, kind byte 1, the delta, then the number of paths and the
    // paths, then the number of counts and the counts. The two lists carry separate lengths, so a
    // test can make them disagree.
    ByteBuilder b;
    b.cstr("<character>").cstr(version).u8(1).raw(deltaBytes(delta));
    b.u32(static_cast<std::uint32_t>(paths.size()));
    for (const std::string& p : paths) appendText(b, p);
    b.u32(static_cast<std::uint32_t>(counts.size()));
    for (const std::int32_t c : counts) b.i32(c);
    return b.str();
}

TEST_F(CharacterFileTest, writesTheDeltaThenHandSlotsThenMultiplayerInventoryItems) {
    Actor* actor = Actor::createRegistered();
    ASSERT_TRUE(actor->applyCharacterDelta(creation(), 0));
    // The pack takes the place of the actor's inventory, so the test decides exactly what is
    // carried and in which order.
    auto* pack = new TestPack();
    pack->className = "TestItem";
    pack->initDefaults();
    ASSERT_TRUE(world->registerEntity(pack));
    actor->inventory = pack->getHandle();
    ASSERT_FALSE(actor->equipItem(makeItem(kPistol, 1)->getHandle(), 0, 0).isNothing());
    ASSERT_FALSE(actor->equipItem(makeItem(kRock, 1)->getHandle(), 2, 0).isNothing());
    pack->addToInventory(makeItem(kRock, 4)->getHandle(), 4, 0);
    pack->addToInventory(makeItem(kAmmo, 24)->getHandle(), 24, 0);

    const std::string bytes = written([&](BOStream& out) { EXPECT_TRUE(writeCharacterFile(out, actor->getHandle())); });
    // The three hand slots come first and keep their places: the pistol, the empty slot 1, and
    // slot 2, whose rock is not listed and is written as an empty path with count 0. In the
    // inventory an unlisted item is dropped without a blank, so the 4 rocks vanish and the 24
    // ammunition follow directly.
    EXPECT_EQ(bytes, deltaFile(creation(), {kPistol, "", "", kAmmo}, {1, 0, 0, 24}));
}

TEST_F(CharacterFileTest, readsAnActorWithItsDeltaAndEquipsMultiplayerHandItems) {
    const std::int32_t before = liveEntities();
    const std::int32_t madeBefore = TestItem::type().made;
    // The first three entries are hand slots: a listed pistol, a rock outside the table, and
    // ammunition with count 2 where a hand needs 1. The other two are inventory entries, 24
    // ammunition and a pistol with count 0; of the five, the first pistol and the 24 are restored.
    const std::string bytes = deltaFile(creation(), {kPistol, kRock, kAmmo, kAmmo, kPistol}, {1, 1, 2, 24, 0});
    BIStream in = over(bytes);
    const EntityHandle handle = readCharacterFile(in, 0);
    auto* actor = dynamic_cast<Actor*>(handle.peek());
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(static_cast<const CharacterDelta&>(*actor->getCharacterData()).changes, creation().changes);
    EXPECT_EQ(actor->getCharacterData()->name, "Ash");
    EXPECT_EQ(actor->itemType, "Sereth");
    // The marker for a character being loaded must be back at 0 once reading has finished.
    EXPECT_EQ(Actor::characterLoading(), 0);
    Entity* pistol = actor->getHandItem(0).peek();
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol->entPath, kPistol);
    // Not a multiplayer item; a hand count other than 1: neither stays behind
    // in the world. The ammunition goes into the actor's inventory.
    EXPECT_TRUE(actor->getHandItem(1).isNull());
    EXPECT_TRUE(actor->getHandItem(2).isNull());
    const EntityHandleList carried = actor->getInventory(false);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].peek()->entPath, kAmmo);
    EXPECT_EQ(carried[0].peek()->getCount(), 24);
    // The actor, its brain and inventory, the pistol and the ammunition.
    EXPECT_EQ(liveEntities(), before + 5);
    // A path outside the multiplayer item table is never opened.
    EXPECT_EQ(TestItem::type().made, madeBefore + 2);
}

TEST_F(CharacterFileTest, aListedItemPathSavedWithTheDataTreesFullFolderIsRestored) {
    // Without its leading folder this path equals the entry in the table; compared whole, it would
    // match nothing and the hand would stay empty.
    const std::string full = std::string("/c:/qel/core/") + kPistol;
    const std::string bytes = deltaFile(creation(), {full, "", ""}, {1, 0, 0});
    BIStream in = over(bytes);
    const EntityHandle handle = readCharacterFile(in, 0);
    auto* actor = dynamic_cast<Actor*>(handle.peek());
    ASSERT_NE(actor, nullptr);
    Entity* pistol = actor->getHandItem(0).peek();
    ASSERT_NE(pistol, nullptr) << "the prefix is stripped before the list is asked";
    // The restored item carries the short path from the table, not the long one from the file.
    EXPECT_EQ(pistol->entPath, kPistol);
}

TEST_F(CharacterFileTest, aBuiltInMultiplayerCharacterTravelsAsItsEntityFile) {
    Actor* actor = Actor::createRegistered();
    // This path marks the actor as a built-in one, so it is written with kind 0 and a complete
    // entity file instead of a delta and item lists.
    actor->entPath = "Entities/MPlayer/MP_HF02.ent";
    actor->level = 4;
    actor->displayName = "Scout";
    const std::string bytes = written([&](BOStream& out) { EXPECT_TRUE(writeCharacterFile(out, actor->getHandle())); });
    const std::string entityFile = written([&](BOStream& out) { writeEntityFile(out, actor->getHandle()); });
    ByteBuilder expected;
    expected.cstr("<character>").cstr("1").u8(0).raw(entityFile);
    EXPECT_EQ(bytes, expected.str());

    BIStream in = over(bytes);
    auto* back = dynamic_cast<Actor*>(readCharacterFile(in, 0).peek());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->displayName, "Scout");
    // The started character's "Level" has become its experience.
    EXPECT_EQ(back->level, 0);
    // The level of 4 has moved into the experience trait: level itself reads 0, while the stored
    // experience still amounts to level 4.
    EXPECT_EQ(levelForExperience(back->sheet.base.traits[Traits::Experience]), 4);
}

TEST_F(CharacterFileTest, onlyActorsAreWrittenOrSaved) {
    TestItem* item = makeItem(kRock, 1);
    std::string bytes = written([&](BOStream& out) { EXPECT_FALSE(writeCharacterFile(out, item->getHandle())); });
    // A refused entity must leave the stream untouched, without even the tag or version. The null
    // handle below is held to the same rule.
    EXPECT_TRUE(bytes.empty());
    bytes = written([&](BOStream& out) { EXPECT_FALSE(writeCharacterFile(out, EntityHandle())); });
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(saveCharacterFile(String("chars/rock.chr"), item->getHandle()));
}

TEST_F(CharacterFileTest, savedAndLoadedThroughTheFileSystem) {
    Actor* actor = Actor::createRegistered();
    actor->applyCharacterDelta(creation(), 0);
    ASSERT_TRUE(saveCharacterFile(String("ash.chr"), actor->getHandle()));
    auto* back = dynamic_cast<Actor*>(loadCharacterFile(String("ash.chr"), 0).peek());
    ASSERT_NE(back, nullptr);
    // Loading creates a new actor; the one that was saved still exists beside it.
    EXPECT_NE(back, actor);
    EXPECT_EQ(back->getCharacterData()->raceName, "Sereth");
    EXPECT_TRUE(loadCharacterFile(String("missing.chr"), 0).isNull());
}

TEST_F(CharacterFileTest, olderAndLaterHeaderVersionsAreRead) {
    // The version text does not decide whether a file is read: one below and one far above the
    // usual "1" are accepted with the same layout.
    for (const char* version : {"0", "1", "7"}) {
        const std::string bytes = deltaFile(creation(), {"", "", ""}, {0, 0, 0}, version);
        BIStream in = over(bytes);
        EXPECT_NE(dynamic_cast<Actor*>(readCharacterFile(in, 0).peek()), nullptr) << version;
    }
}

TEST_F(CharacterFileTest, damagedOrForeignBytesAnswerNoEntityAndLeaveNothingBehind) {
    CharacterDelta noRace = creation();
    // The race is the first change in creation(), so erasing the first entry leaves a well-formed
    // delta that lacks just its race.
    noRace.changes.erase(noRace.changes.begin());
    const std::string good = deltaFile(creation(), {kPistol, "", ""}, {1, 0, 0});
    ByteBuilder foreign;
    foreign.cstr("<entity>").cstr("1").u8(1);
    ByteBuilder noKind;
    noKind.cstr("<character>").cstr("1");
    ByteBuilder unknownKind;
    unknownKind.cstr("<character>").cstr("1").u8(2).raw(deltaBytes(creation()));
    ByteBuilder badDelta;
    // Kind 1 promises a delta, but the tag that follows is spelled differently, so the failure
    // lies in the delta and not in the file's own header.
    badDelta.cstr("<character>").cstr("1").u8(1).cstr("<cdeltx>").cstr("1").u32(0);
    ByteBuilder kindZeroGarbage;
    kindZeroGarbage.cstr("<character>").cstr("1").u8(0).cstr("<entity>").cstr("2");
    appendText(kindZeroGarbage, "NoSuchClass");

    // The logged flag separates two kinds of failure: a bad header or kind byte gives the "Invalid
    // file format" warning, while trouble inside the delta or entity file is refused without that
    // message.
    const struct {
        const char* what;
        std::string bytes;
        bool logged;
    } cases[] = {
        {"empty", "", true},
        {"another tag", foreign.str(), true},
        {"no kind byte", noKind.str(), true},
        {"unknown kind", unknownKind.str(), true},
        {"not a delta", badDelta.str(), false},
        {"a delta without its race", deltaFile(noRace, {"", "", ""}, {0, 0, 0}), false},
        {"cut inside the delta", good.substr(0, 30), false},
        {"an entity file of an unknown class", kindZeroGarbage.str(), false},
    };
    // Taken once before the loop, because no case may leave an entity behind; a leak in one of
    // them would show in the following ones too.
    const std::int32_t before = liveEntities();
    for (const auto& c : cases) {
        testsupport::WarningCapture warnings;
        BIStream in = over(c.bytes);
        EXPECT_TRUE(readCharacterFile(in, 0).isNull()) << c.what;
        EXPECT_EQ(warnings.contains("Invalid file format"), c.logged) << c.what;
        EXPECT_EQ(liveEntities(), before) << c.what;
    }
}

TEST_F(CharacterFileTest, itemListsThatDoNotMatchOrAreCutRestoreNoItems) {
    // Damaged lists cost the items but not the character. Lists that are complete but do not fit
    // together are dropped without the damage warning; lists that break off while being read give
    // it.
    const struct {
        const char* what;
        std::string bytes;
        bool warned;
    } cases[] = {
        {"lists of different lengths", deltaFile(creation(), {kPistol, "", "", kAmmo}, {1, 0, 0}), false},
        {"fewer than three entries", deltaFile(creation(), {kPistol, ""}, {1, 0}), false},
        {"cut in the counts",
         [] {
             const std::string whole = deltaFile(creation(), {kPistol, "", ""}, {1, 0, 0});
             // A count takes four bytes, so cutting two leaves the last one half there.
             return whole.substr(0, whole.size() - 2);
         }(),
         true},
        {"a count of entries no file could hold",
         [] {
             ByteBuilder b;
             // Claims 1073741824 paths and then ends, so the announced number cannot be met by the
             // bytes that follow.
             b.cstr("<character>").cstr("1").u8(1).raw(deltaBytes(creation())).u32(0x40000000u);
             return b.str();
         }(),
         true},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, since the actor read by the previous one stays in the world.
        const std::int32_t before = liveEntities();
        testsupport::WarningCapture warnings;
        BIStream in = over(c.bytes);
        auto* actor = dynamic_cast<Actor*>(readCharacterFile(in, 0).peek());
        ASSERT_NE(actor, nullptr) << c.what;
        EXPECT_TRUE(actor->getHandItem(0).isNull()) << c.what;
        EXPECT_EQ(liveEntities(), before + 3) << c.what << ": the actor with its brain and inventory";
        EXPECT_EQ(warnings.contains("item lists damaged"), c.warned) << c.what;
    }
}

}  // namespace

namespace {

TEST(MultiplayerItemListTest, keepsDataPathsInOrderUpToTheCapAndWarnsOfEachRefusal) {
    // Builds a list of numbered paths from items/i0.ent up to count - 1, so the position of a path
    // can be read from its name.
    const auto many = [](std::size_t count) {
        std::string value = "{";
        for (std::size_t i = 0; i < count; ++i) value += " \"items/i" + std::to_string(i) + ".ent\"";
        return value + " }";
    };
    struct Case {
        const char* label;
        std::string value;
        std::vector<std::string> kept;
        std::size_t keptCount;
        std::size_t warnings;
    } const cases[] = {
        {"two paths", "{ \"items/a.ent\" items/b.ent }", {"items/a.ent", "items/b.ent"}, 2, 0},
        {"no braces", "items/a.ent", {"items/a.ent"}, 1, 0},
        {"empty", "", {}, 0, 0},
        {"leaving the tree", "{ \"../x.ent\" \"/etc/y.ent\" \"c:/z.ent\" \"items/a.ent\" }", {"items/a.ent"}, 1, 3},
        {"at the cap", many(kMaxMultiplayerItems), {}, kMaxMultiplayerItems, 0},
        {"beyond the cap", many(kMaxMultiplayerItems + 5), {}, kMaxMultiplayerItems, 1},
    };
    for (const Case& c : cases) {
        testsupport::WarningCapture warnings;
        const std::vector<String> paths = parseMultiplayerItemList(String(c.value.c_str()));
        EXPECT_EQ(paths.size(), c.keptCount) << c.label;
        // The cap cases leave kept empty, so this loop passes them by; they are judged by their
        // count and last path. The second bound prevents reading past a result that came out too
        // short.
        for (std::size_t i = 0; i < c.kept.size() && i < paths.size(); ++i)
            EXPECT_STREQ(paths[i].c_str(), c.kept[i].c_str()) << c.label;
        if (c.keptCount == kMaxMultiplayerItems) {
            // Numbering starts at 0, so i9999 is the ten thousandth path: the cap keeps the first
            // entries and drops the rest from the end.
            EXPECT_STREQ(paths.back().c_str(), "items/i9999.ent") << c.label;
        }
        EXPECT_EQ(warnings.count(), c.warnings) << c.label;
    }
}

}  // namespace

namespace {

TEST(MultiplayerItemListTest, theStarterTableNamesOnlyStarterItemTemplates) {
    std::ifstream in(QEL_STARTER_DATA "/tables/multiplayer items.txt", std::ios::binary);
    // The extra parentheses around the first argument keep the line from being read as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary table;
    ASSERT_TRUE(table.parse(text.c_str(), String("multiplayer items.txt")));
    // Capturing begins after the table has been parsed, so the count covers warnings from the item
    // list alone.
    testsupport::WarningCapture warnings;
    const std::vector<String> paths = parseMultiplayerItemList(table.Find(String("MultiplayerItems")));
    EXPECT_EQ(warnings.count(), 0u);
    // Guards the loop below, which would pass without a single check if the list came out empty.
    EXPECT_GE(paths.size(), 10u);
    for (const String& path : paths) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(QEL_STARTER_DATA "/") + path.c_str())) << path.c_str();
        // With a start position of 0, rfind can match at the very beginning alone, which makes
        // this a test for the prefix.
        EXPECT_TRUE(std::string(path.c_str()).rfind("entities/items/", 0) == 0) << path.c_str();
    }
}

}  // namespace
