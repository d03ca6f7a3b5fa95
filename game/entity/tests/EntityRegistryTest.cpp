// The class registry: counts, exact look-up, refusal of a second class of a
// name, and the class-name table that keeps stored indexes meaningful when
// classes register in another order.

#include <gtest/gtest.h>

#include "engine/file/StringFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/LinkHack.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A class that only has a name and one field.
class NamedEntity : public Entity {
public:
    // The name belongs to the object, not to the C++ class, so "Door" and "Crate" can be two
    // registered classes that share one implementation.
    class Type : public Entity::ClassType {
    public:
        // Only the pointer is kept, so the name must outlive the type; the tests pass string
        // literals.
        explicit Type(const char* name) : name_(name) {}
        // Ignores the flag and returns a bare entity: setting defaults, adding it to the world and
        // freeing it are left to the caller.
        Entity* create(bool) override {
            auto* e = new NamedEntity(this);
            e->className = name_;
            return e;
        }
        String getClassName() override { return String(name_); }
        std::int32_t getClassFlags() override { return 1; }

    private:
        const char* name_;
    };
    explicit NamedEntity(Type* type) : type_(type) {}
    ClassType& getClassType() override { return *type_; }
    // The single field in the keyed form; a value that comes back from the bytes has passed
    // through this description both ways.
    void describeFields(EntityStream& s) override { s.transferInt("value", value, 0, KindInt, 2); }
    std::int32_t value = 0;

private:
    Type* type_;
};

// The registry is shared by the whole program, so each test starts with an empty one and registers
// just what it needs, in the order it wants to examine. The helpers `written` and `read` turn one
// entity into bytes and back.
class EntityRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { resetEntityRegistryForTests(); }
    void TearDown() override {
        // The reset has to come first. The registry holds pointers to `door` and `crate`, which
        // end with the fixture, and a "Door" left in place would clash with the game's own class
        // of that name. The game's classes are then registered again for the tests that follow.
        resetEntityRegistryForTests();
        registerEntityClasses();
        clearEntityTextQueueForTests();
    }

    /// One entity of the type written in class-index form.
    std::string written(NamedEntity::Type& type, std::int32_t value) {
        // Made bare, then given defaults and put into the world, because the writer takes a handle
        // and has to find the entity through it. The value is set after the defaults so that they
        // cannot overwrite it.
        auto* e = static_cast<NamedEntity*>(type.create(false));
        e->initDefaults();
        EXPECT_TRUE(world->registerEntity(e));
        e->value = value;
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        EXPECT_TRUE(writeEntityByClassIndex(out, e->getHandle()));
        // The entity leaves the world before the bytes are returned, so whatever a later read
        // yields can only come from the bytes.
        e->remove();
        world->flushDeletedEntities();
        return streamtest::bytesOf(file->text());
    }

    // Reads into slot 5 and checks the reader's answer against `expected`. The result stays null
    // unless the reader sets it, and a non-null result has to be freed by the caller.
    Entity* read(const std::string& bytes, bool expected) {
        BIStream in = streamtest::inputOver(bytes);
        Entity* out = nullptr;
        EXPECT_EQ(readEntityByClassIndex(in, out, 5), expected);
        return out;
    }

    worldtest::ScopedWorld world;
    NamedEntity::Type door{"Door"};
    NamedEntity::Type crate{"Crate"};
};

TEST_F(EntityRegistryTest, registrationCountsAndRefusesASecondClassOfAName) {
    testsupport::WarningCapture warnings;
    // The answer is the number of classes after registering, not the index: the first class gives
    // 1 but sits at index 0. A refusal gives -1.
    EXPECT_EQ(registerEntityClass(&door), 1);
    EXPECT_EQ(registerEntityClass(&crate), 2);
    // Another type object with the same name, so the refusal goes by name and not by address.
    NamedEntity::Type again("Door");
    EXPECT_EQ(registerEntityClass(&again), -1);
    EXPECT_EQ(entityClassCount(), 2);
    EXPECT_TRUE(warnings.contains("Door"));
    // The class registered first keeps its place after the refusal.
    EXPECT_EQ(entityClassAt(0), &door);
}

TEST_F(EntityRegistryTest, lookUpIsExactCase) {
    registerEntityClass(&door);
    registerEntityClass(&crate);
    EXPECT_EQ(findEntityClassIndex(String("Crate")), 1);
    EXPECT_EQ(findEntityClassIndex(String("crate")), -1);
    // An empty name is simply not found; it matches no class by accident.
    EXPECT_EQ(findEntityClassIndex(String("")), -1);
}

TEST_F(EntityRegistryTest, classNameTableSurvivesAChangeOfRegistrationOrder) {
    registerEntityClass(&door);
    registerEntityClass(&crate);
    buildEntityClassNameTable();
    const std::string bytes = written(crate, 41);
    // With Door at 0 and Crate at 1, the record opens with the class index, and its first byte is
    // 1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 1);
    // A copy, not a reference, because the table itself belongs to the registry that is about to
    // be reset.
    const std::vector<String> stored = entityClassNameTable();

    // Another program registers the classes the other way round and reads
    // the stored table first.
    resetEntityRegistryForTests();
    registerEntityClass(&crate);
    registerEntityClass(&door);
    // The stored 1 now leads to "Crate" in the old table, and that name to index 0 in the new
    // registry. Used directly, the 1 would have picked Door.
    entityClassNameTable() = stored;
    Entity* e = read(bytes, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(&e->getClassType(), &crate);
    EXPECT_EQ(static_cast<NamedEntity*>(e)->value, 41);
    EXPECT_EQ(e->tileId, 5);
    // The entity read back was not added to the world, so the test has to free it itself.
    e->destroyAndDelete(Entity::kFreeMemory);
}

TEST_F(EntityRegistryTest, theWrittenIndexFollowsTheRegistrationOfTheTime) {
    registerEntityClass(&door);
    registerEntityClass(&crate);
    // No name table is built here: the index written comes from the registry as it stands. Two
    // writes in a row agree, and after the reset Crate moves from 1 to 0 and Door takes 1, so an
    // index remembered from before the reset would show up.
    EXPECT_EQ(static_cast<unsigned char>(written(crate, 1)[0]), 1);
    EXPECT_EQ(static_cast<unsigned char>(written(crate, 2)[0]), 1);
    resetEntityRegistryForTests();
    registerEntityClass(&crate);
    registerEntityClass(&door);
    EXPECT_EQ(static_cast<unsigned char>(written(crate, 3)[0]), 0);
    EXPECT_EQ(static_cast<unsigned char>(written(door, 4)[0]), 1);
}

TEST_F(EntityRegistryTest, unknownClassesAreSkippedSoTheNextEntityStillReads) {
    registerEntityClass(&door);
    registerEntityClass(&crate);
    buildEntityClassNameTable();
    // Two records back to back. The reader has to step over the whole of the unknown Crate, or the
    // second read would start in the middle of its fields.
    const std::string both = written(crate, 1) + written(door, 2);
    resetEntityRegistryForTests();
    registerEntityClass(&door);
    // Index 1 still has a name in the table, but no registered class answers to it. This differs
    // from an index beyond the table, which the next test covers.
    entityClassNameTable() = {String("Door"), String("Crate")};

    BIStream in = streamtest::inputOver(both);
    Entity* out = nullptr;
    // The failed read leaves `out` null but has used up its record, which is why the same stream
    // can be read again straight away.
    EXPECT_FALSE(readEntityByClassIndex(in, out, 3)) << "Crate is unknown here";
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(readEntityByClassIndex(in, out, 4));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<NamedEntity*>(out)->value, 2);
    out->destroyAndDelete(Entity::kFreeMemory);
    EXPECT_EQ(world->countEntities(), 0) << "nothing of the skipped entity stays";
}

TEST_F(EntityRegistryTest, indexesOutsideTheTableAndUnknownWritersFail) {
    registerEntityClass(&door);
    buildEntityClassNameTable();
    // The table has one entry, so 7 lies beyond it. Nothing follows the two index bytes, so the
    // read has to fail on the index alone.
    read(testsupport::ByteBuilder().u16(7).str(), false);
    NamedEntity::Type stranger("Stranger");
    auto* e = static_cast<NamedEntity*>(stranger.create(false));
    e->initDefaults();
    ASSERT_TRUE(world->registerEntity(e));
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_FALSE(writeEntityByClassIndex(out, e->getHandle()));
    // The class has to be looked up before the first byte goes out, because a record begun and
    // then abandoned would throw off whoever reads the stream next.
    EXPECT_EQ(file->text().length(), 0u) << "nothing written for an unknown class";
    // The right slot with a second part that does not match, so the handle names nobody. Unlike an
    // unknown class this succeeds and writes the index 0xFFFF. The file was still empty, so those
    // two bytes are all it holds.
    EXPECT_TRUE(writeEntityByClassIndex(out, EntityHandle{e->tileId, 99}));
    EXPECT_EQ(streamtest::bytesOf(file->text()), testsupport::ByteBuilder().u16(0xFFFF).str());
}

TEST_F(EntityRegistryTest, theGameRegistersItsClassesOnce) {
    registerEntityClasses();
    // The second call must change nothing: the count stays at 51 and the indexes below still hold.
    registerEntityClasses();
    EXPECT_EQ(entityClassCount(), 51);
    EXPECT_EQ(findEntityClassIndex(String("Breakable")), 18);
    // From here on each index is pinned. A class put in between would shift all those after it,
    // and data stored by index without a name table would then be read as the wrong class.
    EXPECT_EQ(findEntityClassIndex(String("LinkHack")), 0);
    EXPECT_EQ(findEntityClassIndex(String("Controller")), 1);
    EXPECT_EQ(findEntityClassIndex(String("SentryAI")), 2);
    EXPECT_EQ(findEntityClassIndex(String("Actor")), 3);
    EXPECT_EQ(findEntityClassIndex(String("SpawnPoint")), 4);
    // Classes added later come after, so stored class indices keep their meaning.
    EXPECT_EQ(findEntityClassIndex(String("BaseAI")), 5);
    EXPECT_EQ(findEntityClassIndex(String("Inventory")), 6);
    const char* const items[] = {"Collectable", "Armour", "GenericItem", "Keys", "CaptureItem", "CaptureInvItem"};
    // Six names in a row, from Collectable at 7 to CaptureInvItem at 12.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(findEntityClassIndex(String(items[i])), 7 + i) << items[i];
    EXPECT_EQ(findEntityClassIndex(String("Sneak")), 13);
    EXPECT_EQ(findEntityClassIndex(String("Weapon")), 14);
    EXPECT_EQ(findEntityClassIndex(String("Ammo")), 15);
    EXPECT_EQ(findEntityClassIndex(String("Trap")), 16);
    EXPECT_EQ(findEntityClassIndex(String("TrapTrigger")), 17);
    const char* const later[] = {"Consumable", "Lockpick",  "RepairObject", "SkillConsumable",
                                 "Book",       "Datashard", "Geiger"};
    // Starts at 19 because Breakable, checked above, holds 18; the last one, Geiger, is 25.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(findEntityClassIndex(String(later[i])), 19 + i) << later[i];
    EXPECT_EQ(findEntityClassIndex(String("Usable")), 26);
    EXPECT_EQ(findEntityClassIndex(String("Door")), 27);
    EXPECT_EQ(findEntityClassIndex(String("Switch")), 28);
    EXPECT_EQ(findEntityClassIndex(String("ScienceSwitch")), 29);
    EXPECT_EQ(findEntityClassIndex(String("PowerNode")), 30);
    EXPECT_EQ(findEntityClassIndex(String("RotatingDoor")), 31);
    EXPECT_EQ(findEntityClassIndex(String("Unusable")), 32);
    EXPECT_EQ(findEntityClassIndex(String("Container")), 33);
    EXPECT_EQ(findEntityClassIndex(String("WayPoint")), 34);
    EXPECT_EQ(findEntityClassIndex(String("Alarm")), 35);
    EXPECT_EQ(findEntityClassIndex(String("Radiation")), 36);
    EXPECT_EQ(findEntityClassIndex(String("Light")), 37);
    EXPECT_EQ(findEntityClassIndex(String("Deathtrap")), 38);
    EXPECT_EQ(findEntityClassIndex(String("Physics")), 39);
    EXPECT_EQ(findEntityClassIndex(String("CombatFX")), 40);
    const char* const scenery[] = {"Overlay",     "Scenary",      "StateScenary", "StateBreakable",
                                   "EffectSpawn", "ScenarySpawn", "ScenaryMove"};
    // Runs from Overlay at 41 to ScenaryMove at 47.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(findEntityClassIndex(String(scenery[i])), 41 + i) << scenery[i];
    EXPECT_EQ(findEntityClassIndex(String("Vehicle")), 48);
    EXPECT_EQ(findEntityClassIndex(String("VehicleController")), 49);
    // The last index, one below the count of 51. A new class belongs after it, and the count above
    // then has to change as well.
    EXPECT_EQ(findEntityClassIndex(String("VehicleWeapon")), 50);
}

}  // namespace

namespace {

/// What an entity's fields give: its keyed block and its values alone.
std::string fieldsOf(Entity& e) {
    // The three forms go into one file one after another, so a single comparison of the strings
    // catches a difference in any of them.
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    EXPECT_TRUE(e.writeStream(out, false));
    EXPECT_TRUE(e.writeFieldValues(out));
    EXPECT_TRUE(e.writeBinary(out, true));
    return streamtest::bytesOf(file->text());
}

TEST_F(EntityRegistryTest, classesWithPlainDefaultsAreMadeForASlotAsWhenSetTwice) {
    // A loaded entity of such a class has its defaults set once, before its
    // slot is known; the reference sets them again once it is.
    registerEntityClasses();
    // Counts the classes that were compared, so that the test cannot pass by skipping them all.
    std::int32_t plain = 0;
    for (std::int32_t index = 0; index < entityClassCount(); ++index) {
        Entity::ClassType* type = entityClassAt(index);
        if (!type->plainDefaults()) continue;
        ++plain;
        SCOPED_TRACE(type->getClassName().c_str());
        // The reference way: defaults set by `create`, then the slot, then the defaults once more.
        // The other entity only gets its slot and `setHandleFromSlot`, which has to be enough for
        // the two to match.
        Entity* twice = type->create(false);
        twice->tileId = 9;
        twice->initDefaults();
        Entity* once = type->create(false);
        // Both use slot 9, since handles made from different slots could not be equal. Neither is
        // registered in the world, so they do not collide there and are freed by hand.
        once->tileId = 9;
        once->setHandleFromSlot();
        EXPECT_EQ(once->getHandle(), twice->getHandle());
        EXPECT_EQ(fieldsOf(*once), fieldsOf(*twice));
        EXPECT_EQ(once->className, twice->className);
        EXPECT_EQ(once->flags, twice->flags);
        EXPECT_EQ(once->mapFlags, twice->mapFlags);
        EXPECT_EQ(once->renderFlags, twice->renderFlags);
        EXPECT_EQ(once->state, twice->state);
        once->destroyAndDelete(Entity::kFreeMemory);
        twice->destroyAndDelete(Entity::kFreeMemory);
    }
    // Fails when a class starts or stops reporting plain defaults, so such a change has to be made
    // here too.
    EXPECT_EQ(plain, 4);
}

}  // namespace
