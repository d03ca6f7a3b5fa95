/*
 * Pins down what items have in common: their place in the class registry, defaults, stacking,
 * weight, requirements, the effect lent to a wearer, repair and the stored forms. Most tests run a
 * table of cases on newly made items and compare counts, marks or warnings. Wearing is followed
 * through two marks, one for an item that was applied and one for an effect really added to the
 * wearer's modifiers. The last part writes filled items as binary or keyed bytes and reads them
 * into new ones, where the forms differ in which fields they carry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using itemtest::ItemTest;
using itemtest::ScriptedItem;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

TEST_F(ItemTest, itemClassesFollowTheEarlierClassesInTheRegistry) {
    // The other indexes are counted from this one, so classes registered before "Inventory" do not
    // disturb the test. The six item classes must follow it directly and in this order.
    const std::int32_t inventory = findEntityClassIndex(String("Inventory"));
    ASSERT_GE(inventory, 0);
    const char* const names[] = {"Collectable", "Armour", "GenericItem", "Keys", "CaptureItem", "CaptureInvItem"};
    // The expected class flags, in the order of the names above: the base class and the carried
    // capture item have 0, the others 1.
    const std::int32_t placeable[] = {0, 1, 1, 1, 1, 0};
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(findEntityClassIndex(String(names[i])), inventory + 1 + i) << names[i];
        Entity::ClassType* type = entityClassAt(inventory + 1 + i);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getClassFlags(), placeable[i]) << names[i];
        Entity* made = type->create(true);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className, names[i]);
        // Compares addresses: the entity must point back to the very class type that created it.
        EXPECT_EQ(&made->getClassType(), type);
    }
}

TEST_F(ItemTest, aNewItemHasTheItemDefaults) {
    Collectable* item = Collectable::createRegistered();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCollectable());
    EXPECT_EQ(item->getCount(), 1);
    EXPECT_EQ(item->getNLCount(), 0);
    EXPECT_TRUE(item->isLootable());
    EXPECT_TRUE(item->canBeRemoved());
    EXPECT_FALSE(item->isUnique());
    // Bit 0 of the flags is set on a new item, and expectSameItem below asks for it after loading
    // as well.
    EXPECT_EQ(item->flags & 1, 1);
    EXPECT_TRUE(item->canUseSkillOn(String("repair")));
    // The skill name is compared with its case, so "Repair" is not the skill "repair".
    EXPECT_FALSE(item->canUseSkillOn(String("Repair")));
    EXPECT_TRUE(item->canBeUsedBy(EntityHandle(), EntityHandle()));
    EXPECT_EQ(item->getInventoryCategory(), "other");
}

// One row of the split table. copyCount matters for the answer Copy alone, and sourceCount is not
// checked when the source is removed. A null logged means that no warning may appear.
struct SplitCase {
    bool unique;
    std::int32_t count;
    std::int32_t split;
    enum { None, Copy, Self } answer;
    std::int32_t copyCount;
    std::int32_t sourceCount;
    bool sourceRemoved;
    const char* logged;
};

TEST_F(ItemTest, splitStackFollowsTheCountAndTheUniqueFlag) {
    // Splitting 1 from 3 leaves 2 and a copy of 1. Splitting all 3 still answers with a copy and
    // removes the source. Asking for 5 of 3 is cut to 3 with a warning. A unique stack is never
    // divided: it answers with itself, and warns if less than the whole was asked for.
    const SplitCase cases[] = {
        {false, 3, 0, SplitCase::None, 0, 3, false, nullptr},
        {false, 3, -1, SplitCase::None, 0, 3, false, nullptr},
        {false, 3, 1, SplitCase::Copy, 1, 2, false, nullptr},
        {false, 3, 3, SplitCase::Copy, 3, 0, true, nullptr},
        {false, 3, 5, SplitCase::Copy, 3, 0, true, "trying to split off more items than exist"},
        {true, 2, 1, SplitCase::Self, 0, 2, false, "trying to split a unique item"},
        {true, 2, 2, SplitCase::Self, 0, 2, false, nullptr},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " split " << c.split << " unique " << c.unique);
        Collectable* item = Collectable::createRegistered();
        item->unique = c.unique;
        item->count = c.count;
        // These values differ from the defaults, so the checks on the copy would notice a field
        // that was not taken over.
        item->nlCount = 1;
        item->weight = 2.5f;
        item->displayName = "rope";
        // Taken before the split, which may remove the item, so that its fate can be checked
        // through the handle.
        const EntityHandle source = item->getHandle();
        testsupport::WarningCapture warnings;
        const EntityHandle answer = item->splitStack(c.split);
        if (c.logged != nullptr) {
            EXPECT_TRUE(warnings.contains(c.logged));
        } else {
            EXPECT_EQ(warnings.count(), 0u);
        }
        switch (c.answer) {
            case SplitCase::None:
                EXPECT_TRUE(answer.isNull());
                break;
            case SplitCase::Self:
                EXPECT_EQ(answer, source);
                break;
            case SplitCase::Copy: {
                ASSERT_NE(answer, source);
                // The answer is just a handle. The lookup shows that the copy is in the World, and
                // the cast that it is an item.
                auto* copy = dynamic_cast<Collectable*>(world->lookup(answer));
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->getCount(), c.copyCount);
                // The copy is the stack's twin but for its count.
                EXPECT_EQ(copy->getNLCount(), 1);
                EXPECT_EQ(copy->weight, 2.5f);
                EXPECT_EQ(copy->displayName, "rope");
                break;
            }
        }
        EXPECT_EQ(gone(source), c.sourceRemoved);
        // A removed source is judged by its handle and its count is not read.
        if (!c.sourceRemoved) {
            EXPECT_EQ(item->getCount(), c.sourceCount);
        }
        flush();
    }
}

TEST_F(ItemTest, mergeStackMovesWhatTheOtherStackHas) {
    Collectable* into = Collectable::createRegistered();
    Collectable* from = Collectable::createRegistered();
    // The counts run 4 and 3, then 6 and 1 after moving 2, then 7 and none, since a request for 5
    // can move just the 1 left. The emptied stack is removed.
    into->count = 4;
    from->count = 3;
    {
        testsupport::WarningCapture warnings;
        EXPECT_FALSE(into->mergeStack(into->getHandle(), 1));
        EXPECT_TRUE(warnings.contains("trying to merge with self - this is bad"));
    }
    // Zero, negative amounts and a null handle are refused, and neither count may change.
    EXPECT_FALSE(into->mergeStack(from->getHandle(), 0));
    EXPECT_FALSE(into->mergeStack(from->getHandle(), -2));
    EXPECT_FALSE(into->mergeStack(EntityHandle(), 1));
    EXPECT_EQ(into->getCount(), 4);
    EXPECT_EQ(from->getCount(), 3);

    EXPECT_TRUE(into->mergeStack(from->getHandle(), 2));
    EXPECT_EQ(into->getCount(), 6);
    EXPECT_EQ(from->getCount(), 1);
    {
        testsupport::WarningCapture warnings;
        EXPECT_TRUE(into->mergeStack(from->getHandle(), 5));
        EXPECT_TRUE(warnings.contains("trying to merge more items than exist"));
    }
    EXPECT_EQ(into->getCount(), 7);
    EXPECT_TRUE(gone(from->getHandle()));

    // Counts never wrap.
    Collectable* full = Collectable::createRegistered();
    Collectable* more = Collectable::createRegistered();
    // The sum 2147483646 + 5 does not fit 32 bits, so the count stops at 2147483647.
    full->count = std::numeric_limits<std::int32_t>::max() - 1;
    more->count = 5;
    EXPECT_TRUE(full->mergeStack(more->getHandle(), 5));
    EXPECT_EQ(full->getCount(), std::numeric_limits<std::int32_t>::max());
}

// Each case starts from two equal items and changes one thing. The rule is not the same in both
// directions: a unique item takes nothing in, but a unique other item can be merged into a plain
// one. Template paths are compared without regard to case, display names with it.
TEST_F(ItemTest, onlyEqualUntouchedStacksMerge) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(ScriptedItem& self, ScriptedItem& other);
        bool merges;
    };
    const Case cases[] = {
        {"equal", [](ScriptedItem&, ScriptedItem&) {}, true},
        {"template path differs in case", [](ScriptedItem&, ScriptedItem& o) { o.entPath = "Entities/Items/ROPE.ent"; },
         true},
        {"display name differs in case", [](ScriptedItem&, ScriptedItem& o) { o.displayName = "Rope"; }, false},
        {"item type differs", [](ScriptedItem&, ScriptedItem& o) { o.itemType = "Other"; }, false},
        {"tag differs", [](ScriptedItem&, ScriptedItem& o) { o.tagName = "t"; }, false},
        {"this unique", [](ScriptedItem& s, ScriptedItem&) { s.unique = true; }, false},
        {"other unique", [](ScriptedItem&, ScriptedItem& o) { o.unique = true; }, true},
        {"this broken", [](ScriptedItem& s, ScriptedItem&) { s.broken = true; }, false},
        {"other broken", [](ScriptedItem&, ScriptedItem& o) { o.broken = true; }, false},
        {"this armed", [](ScriptedItem& s, ScriptedItem&) { s.armed = true; }, false},
        {"other armed", [](ScriptedItem&, ScriptedItem& o) { o.armed = true; }, false},
        {"rounds differ", [](ScriptedItem&, ScriptedItem& o) { o.rounds = 2; }, false},
    };
    for (const Case& c : cases) {
        ScriptedItem* self = ScriptedItem::make();
        ScriptedItem* other = ScriptedItem::make();
        for (ScriptedItem* item : {self, other}) {
            item->displayName = "rope";
            item->entPath = "entities/items/rope.ent";
        }
        c.change(*self, *other);
        // Asked before the merge, which changes the stacks. Both calls must agree, so mergeStack
        // has to keep to the same conditions.
        EXPECT_EQ(self->canMergeWith(other->getHandle()), c.merges) << c.name;
        EXPECT_EQ(self->mergeStack(other->getHandle(), 1), c.merges) << c.name;
    }
    // Something that is not an item never merges.
    ScriptedItem* self = ScriptedItem::make();
    // A use target is an entity but no item, so there is nothing to compare and the answer must be
    // no.
    EXPECT_FALSE(self->canMergeWith(itemtest::UseTarget::make()->getHandle()));
}

TEST_F(ItemTest, weightCountsOnlyTheListedItems) {
    Collectable* item = Collectable::createRegistered();
    item->weight = 2.5f;
    item->count = 4;
    item->nlCount = 1;
    // The unlisted count is taken off first: (4 - 1) * 2.5 = 7.5.
    EXPECT_FLOAT_EQ(item->getWeight(), 7.5f);
    // With 6 unlisted of 4 the difference would be -2; it counts as 0, so the weight never turns
    // negative here.
    item->nlCount = 6;
    EXPECT_FLOAT_EQ(item->getWeight(), 0.0f);
    item->nlCount = std::numeric_limits<std::int32_t>::min();
    item->count = std::numeric_limits<std::int32_t>::max();
    // The difference is 4294967295, too large for 32 bits, so it has to be formed in a wider type.
    // Times 2.5 it gives about 1.07e10, while a wrapped value would stay far below the limit.
    EXPECT_GT(item->getWeight(), 1.0e10f);
}

TEST_F(ItemTest, requirementsTestThePrimaryStatsWithNegativesAsZero) {
    struct Case {
        std::int32_t required;
        std::int32_t have;
        // The row {0, -5} shows why negatives count as zero: compared as they stand, -5 would fail
        // a requirement of 0. In {1, -5} the value becomes 0 and still falls short of 1.
        bool meets;
    } const cases[] = {{6, 5, false}, {5, 5, true}, {-3, -1, true}, {0, -5, true}, {1, -5, false}};
    Wearer* wearer = Wearer::make();
    Collectable* item = Collectable::createRegistered();
    for (int stat = 0; stat < Stats::kCount; ++stat) {
        for (const Case& c : cases) {
            // Both sheets are cleared for each row, so one stat alone decides the answer.
            item->requirements = Attributes();
            wearer->sheet.current.stats = Stats();
            item->requirements.stats[stat] = c.required;
            wearer->sheet.current.stats[stat] = c.have;
            EXPECT_EQ(item->meetsRequirements(wearer->getHandle()), c.meets)
                << Stats::names[stat] << " " << c.required << " vs " << c.have;
        }
    }
    // Nothing beyond the seven stats is asked for.
    item->requirements = Attributes();
    // A skill of 50 is required and the wearer was given none, yet the item may be used, since
    // skills are not part of the test.
    item->requirements.skills[Skills::Repair] = 50;
    EXPECT_TRUE(item->meetsRequirements(wearer->getHandle()));
    EXPECT_EQ(&item->getRequirements(), &item->requirements.stats);
}

// ---- The effect lent to the wearer ----------------------------------------------------------

Attributes someEffect() {
    Attributes effect;
    effect.stats[Stats::Agility] = 2;
    effect.derived[Derived::ArmorClass] = 15;
    effect.skills[Skills::Sneak] = -10;
    return effect;
}

// An item can be applied without its effect being added: that happens for armour outside slot 2,
// for kits in slot 2 and for other categories anywhere. Such an item must give the wearer nothing
// and, when taken off, take nothing from him.
TEST_F(ItemTest, theEffectCountsForArmourInTheArmourSlotAndForKitsOutsideIt) {
    struct Case {
        bool armour;
        const char* category;
        std::int32_t slot;
        bool added;
    } const cases[] = {
        {true, "armor", 0, false}, {true, "armor", 1, false}, {true, "armor", 2, true},   {false, "kits", 0, true},
        {false, "kits", 1, true},  {false, "kits", 2, false}, {false, "other", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.armour ? "armour" : c.category) << " in slot " << c.slot);
        Wearer* wearer = Wearer::make();
        const Attributes before = wearer->sheet.modifiers;
        Collectable* item =
            c.armour ? static_cast<Collectable*>(Armour::createRegistered()) : ScriptedItem::make(c.category);
        item->effect = someEffect();
        item->onEquipped(wearer->getHandle(), c.slot);
        EXPECT_TRUE(item->isEffectApplied());
        EXPECT_EQ(item->isEffectAdded(), c.added);
        EXPECT_EQ(wearer->sheet.modifiers.stats[Stats::Agility], c.added ? 2 : 0);
        // A second call adds nothing.
        item->onEquipped(wearer->getHandle(), c.slot);
        EXPECT_EQ(wearer->sheet.modifiers.stats[Stats::Agility], c.added ? 2 : 0);
        item->onUnequipped(wearer->getHandle());
        EXPECT_FALSE(item->isEffectApplied());
        // The whole set of modifiers is compared, which also covers the derived value and the
        // skill of the effect.
        EXPECT_EQ(wearer->sheet.modifiers, before);
    }
}

TEST_F(ItemTest, theEffectNeedsALivingActorThatMayUseTheItem) {
    Wearer* wearer = Wearer::make();
    ScriptedItem* kit = ScriptedItem::make("kits");
    kit->effect = someEffect();
    // The wearer refuses the item, so not even the applied mark may be set. The use target after
    // it fails for another reason: it is no character.
    wearer->allowed = false;
    kit->onEquipped(wearer->getHandle(), 0);
    EXPECT_FALSE(kit->isEffectApplied());
    kit->onEquipped(itemtest::UseTarget::make()->getHandle(), 0);
    EXPECT_FALSE(kit->isEffectApplied());
    // Set by the actor without an effect counted: taking it off subtracts nothing.
    wearer->allowed = true;
    const Attributes before = wearer->sheet.modifiers;
    // Sets the applied mark but adds no effect. Taking the item off must therefore go by the added
    // mark; going by this one would subtract an effect the wearer never got.
    kit->setBeenApplied(true);
    kit->onUnequipped(wearer->getHandle());
    EXPECT_EQ(wearer->sheet.modifiers, before);
    EXPECT_FALSE(kit->isEffectApplied());
}

TEST_F(ItemTest, wearingAndTakingOffInAnyOrderLeavesTheWearerAsBefore) {
    Wearer* wearer = Wearer::make();
    wearer->sheet.base.stats[Stats::Agility] = 6;
    // Brings the current values in line with the base of 6 before they are copied, so the
    // comparison at the end starts from a settled sheet.
    wearer->sheet.recalculate();
    const Attributes base = wearer->sheet.base;
    const Attributes modifiers = wearer->sheet.modifiers;
    const Attributes current = wearer->sheet.current;
    std::vector<Collectable*> items;
    for (int i = 0; i < 3; ++i) items.push_back(Armour::createRegistered());
    for (int i = 0; i < 3; ++i) items.push_back(ScriptedItem::make("kits"));
    items.push_back(ScriptedItem::make("other"));
    // The fixed seed gives the same sequence in each run, so a failing step number can be found
    // again.
    std::mt19937 random(1234);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The seven items have Strength 1 to 7, so one effect missing or counted twice changes the
        // sum.
        items[i]->effect.stats[Stats::Strength] = static_cast<std::int32_t>(i + 1);
        items[i]->effect.derived[Derived::ArmorClass] = static_cast<std::int32_t>(10 * i + 3);
        items[i]->effect.skills[Skills::Lockpick] = -static_cast<std::int32_t>(i);
    }
    for (int step = 0; step < 400; ++step) {
        Collectable* item = items[random() % items.size()];
        if (random() % 2 == 0) {
            // Slots 0 to 2 cover the hands and the armour slot. Items are often put on twice or
            // taken off without being worn, which must do no harm.
            item->onEquipped(wearer->getHandle(), static_cast<std::int32_t>(random() % 3));
        } else {
            item->onUnequipped(wearer->getHandle());
        }
        // The modifiers are always exactly the effects counted now.
        Attributes expected = modifiers;
        for (Collectable* worn : items) {
            if (worn->isEffectAdded()) expected.stats.addScaled(worn->effect.stats, 1.0f);
        }
        ASSERT_EQ(wearer->sheet.modifiers.stats, expected.stats) << "step " << step;
    }
    // Called for all items, worn or not; those not applied must change nothing.
    for (Collectable* item : items) item->onUnequipped(wearer->getHandle());
    EXPECT_EQ(wearer->sheet.base, base);
    EXPECT_EQ(wearer->sheet.modifiers, modifiers);
    EXPECT_EQ(wearer->sheet.current, current);
}

// ---- Repair ---------------------------------------------------------------------------------

TEST_F(ItemTest, repairFixesABrokenItemAndGrantsExperienceOnce) {
    Wearer* repairer = Wearer::make();
    repairer->sheet.current.skills[Skills::Repair] = 90;
    Collectable* item = Collectable::createRegistered();

    // A skill that the item does not support gets code 64, with the item as the subject. Repairing
    // a whole item is a different refusal, code 1 with a reason.
    ActionResult other = item->applySkill(repairer->getHandle(), String("lockpick"), 0);
    EXPECT_EQ(other.code, 64);
    EXPECT_EQ(other.subject, item->getHandle());

    ActionResult whole = item->applySkill(repairer->getHandle(), String("repair"), 0);
    EXPECT_EQ(whole.code, 1);
    EXPECT_EQ(whole.reason, "repairDoesntNeed");

    std::vector<std::int32_t> granted;
    for (int round = 0; round < 2; ++round) {
        item->breakItem();
        // At most 200 attempts, so the loop ends even if no repair succeeds; the check after it
        // then stops the test.
        for (int attempt = 0; attempt < 200 && item->isBroken(); ++attempt) {
            const ActionResult r = item->applySkill(repairer->getHandle(), String("repair"), 0);
            if (item->isBroken()) {
                EXPECT_EQ(r.code, 1);
                EXPECT_EQ(r.reason, "repairFail");
            } else {
                EXPECT_EQ(r.code, 0);
                EXPECT_EQ(r.reason, "repair");
                granted.push_back(r.value);
            }
        }
        ASSERT_FALSE(item->isBroken());
    }
    EXPECT_EQ(granted, (std::vector<std::int32_t>{15, 0}));
    EXPECT_TRUE(item->xpflag);
}

// ---- Stored forms ---------------------------------------------------------------------------

Collectable* filledItem() {
    Collectable* item = Collectable::createRegistered();
    item->displayName = "canteen";
    item->removeOnExit = true;
    item->unique = true;
    item->removable = false;
    item->effectApplied = true;
    item->effectAdded = true;
    item->weight = 1.25f;
    item->count = 7;
    item->nlCount = 2;
    item->lootable = false;
    item->valueBase = 40;
    item->rankRequirement = 3;
    item->requirements.stats[Stats::Endurance] = 4;
    item->effect.derived[Derived::PoisonResist] = 25;
    return item;
}

/// The added-effect mark travels in saved games only.
void expectSameItem(Collectable& read, Collectable& written, bool withRemoveOnExit, std::int32_t nlCount,
                    bool withEffectAdded = false) {
    EXPECT_EQ(read.displayName, written.displayName);
    // Expected to be set when the form carries it; otherwise the new item must still have its
    // default, false.
    EXPECT_EQ(read.removeOnExit, withRemoveOnExit && written.removeOnExit);
    EXPECT_EQ(read.unique, written.unique);
    EXPECT_EQ(read.removable, written.removable);
    EXPECT_EQ(read.effectApplied, written.effectApplied);
    EXPECT_EQ(read.effectAdded, withEffectAdded && written.effectAdded);
    EXPECT_EQ(read.weight, written.weight);
    EXPECT_EQ(read.count, written.count);
    // Passed in by the caller, because the stored forms treat it differently: the binary form and
    // a duplicate keep 2, while a keyed file loads as 0.
    EXPECT_EQ(read.nlCount, nlCount);
    EXPECT_EQ(read.lootable, written.lootable);
    EXPECT_EQ(read.valueBase, written.valueBase);
    EXPECT_EQ(read.rankRequirement, written.rankRequirement);
    EXPECT_EQ(read.requirements.stats, written.requirements.stats);
    EXPECT_EQ(read.effect.derived, written.effect.derived);
    EXPECT_EQ(read.flags & 1, 1);
}

TEST_F(ItemTest, theBinaryFormKeepsEveryStoredField) {
    Collectable* item = filledItem();
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(item->writeBinary(out, true)); });
    // The item's own class version, then the entity's.
    ASSERT_GE(bytes.size(), 8u);
    // The explicit length keeps the null bytes in the expected text, which would otherwise end
    // after one byte.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\0\0\0\x01\0\0\0", 8));
    Collectable* read = Collectable::createRegistered();
    BIStream in = over(bytes);
    ASSERT_TRUE(read->readBinary(in));
    // "Remove on Exit" lives only in the keyed form.
    expectSameItem(*read, *item, false, 2);
}

/// An item whose binary form can be cut to the entity part alone.
class EntityPartItem : public Collectable {
public:
    // Created under Collectable's class type, so it is written as an ordinary item and can be read
    // back into one.
    static EntityPartItem* make() { return createOfClass<EntityPartItem>(Collectable::classType(), true); }
    void serialise(EntityBinaryStream& pair) override {
        if (entityPartOnly) {
            Entity::serialise(pair);
        } else {
            Collectable::serialise(pair);
        }
    }
    bool entityPartOnly = false;
};

TEST_F(ItemTest, missionFormsKeepTheItemLayoutAndOnlyASavedGameCarriesTheAddedEffect) {
    EntityPartItem* item = EntityPartItem::make();
    item->displayName = "canteen";
    item->effectApplied = true;
    item->effectAdded = true;
    item->effect.derived[Derived::PoisonResist] = 25;
    // Switched on for this one writing and off again at once; the later forms need the full item.
    item->entityPartOnly = true;
    const std::string entityPart = written([&](BOStream& out) { ASSERT_TRUE(item->writeBinary(out, true)); });
    item->entityPartOnly = false;
    const std::string effectBytes = written([&](BOStream& out) { writeAttributes(out, item->effect); });
    const std::string mission = written([&](BOStream& out) { ASSERT_TRUE(item->writeBinary(out, true)); });
    // Class version, the entity, 24 bytes of counts and flags, then requirements and effect.
    EXPECT_EQ(mission.size(), 4 + entityPart.size() + 24 + 2 * effectBytes.size());
    ASSERT_GE(mission.size(), effectBytes.size());
    // The effect has a poison resistance of 25 and the requirements are empty, so the end of the
    // bytes tells the two blocks apart.
    EXPECT_TRUE(mission.substr(mission.size() - effectBytes.size()) == effectBytes) << "the effect ends the block";

    const std::string missionKeyed = written([&](BOStream& out) { ASSERT_TRUE(item->writeStream(out, false)); });
    EXPECT_EQ(missionKeyed.find("Effect added"), std::string::npos);

    // From here to the end of the test the streams count as a saved game. The mission forms had to
    // be written before this, and the reading below needs the flag too, in order to expect the
    // added mark.
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    const std::string savedBinary = written([&](BOStream& out) { ASSERT_TRUE(item->writeBinary(out, true)); });
    const std::string savedKeyed = written([&](BOStream& out) { ASSERT_TRUE(item->writeStream(out, false)); });
    for (const std::string* bytes : {&savedBinary, &savedKeyed}) {
        Collectable* read = Collectable::createRegistered();
        BIStream in = over(*bytes);
        ASSERT_TRUE(bytes == &savedBinary ? read->readBinary(in) : read->readStream(in, false));
        EXPECT_TRUE(read->effectAdded) << (bytes == &savedBinary ? "binary" : "keyed");
        EXPECT_TRUE(read->effectApplied);
    }
}

TEST_F(ItemTest, aBinaryFormOfAnotherVersionIsRefused) {
    Collectable* item = filledItem();
    std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(item->writeBinary(out, true)); });
    // The lowest byte of Collectable's own version, so the version read is 2 where 1 is expected.
    bytes[0] = 2;
    Collectable* read = Collectable::createRegistered();
    testsupport::WarningCapture warnings;
    BIStream in = over(bytes);
    EXPECT_FALSE(read->readBinary(in));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // The refusal must come before any field is taken over: count and name are still the defaults
    // and not the 7 and "canteen" in the bytes.
    EXPECT_EQ(read->count, 1);
    EXPECT_EQ(read->displayName, "Object");
}

TEST_F(ItemTest, theKeyedFormLeavesTheUnlistedCountOutOfLoadedFiles) {
    Collectable* item = filledItem();
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(item->writeStream(out, false)); });
    Collectable* read = Collectable::createRegistered();
    BIStream in = over(bytes);
    ASSERT_TRUE(read->readStream(in, false));
    // Unlike the binary form, the keyed one brings "Remove on Exit" back, but the unlisted count
    // starts again at 0.
    expectSameItem(*read, *item, true, 0);
    // A copy keeps it.
    auto* copy = dynamic_cast<Collectable*>(world->lookup(item->duplicate()));
    ASSERT_NE(copy, nullptr);
    // A duplicate keeps the unlisted count of 2. The added mark is not expected, since the copy's
    // effect was never added to a wearer.
    expectSameItem(*copy, *item, true, 2);
}

// The tag is derived from the display name as a side effect of passing through the fields, so
// writing or describing an item sets it just as reading does. The names must match exactly: the
// capital form of the first one gets no tag.
TEST_F(ItemTest, twoMissionItemsTakeTheirTagWhenTheirFieldsAreTransferred) {
    struct Case {
        const char* name;
        const char* tag;
    } const cases[] = {{"mis23_Locket", "mis23_Locket"},
                       {"m12_generalsLetter", "m12_generalsLetter"},
                       {"MIS23_LOCKET", ""},
                       {"locket", ""}};
    for (const Case& c : cases) {
        Collectable* item = Collectable::createRegistered();
        item->displayName = c.name;
        const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(item->writeStream(out, false)); });
        EXPECT_EQ(item->tagName, c.tag) << "written " << c.name;
        Collectable* read = Collectable::createRegistered();
        BIStream in = over(bytes);
        // Starts the reader without a tag, so the one found afterwards comes from the reading.
        read->tagName = String();
        ASSERT_TRUE(read->readStream(in, false));
        EXPECT_EQ(read->tagName, c.tag) << "read " << c.name;
        if (*c.tag != '\0') {
            // The World finds the item by its new tag, and a copy once beside it.
            const EntityHandle copy = read->duplicate();
            // Index 0 marks the null handle, which would mean that no copy was made.
            ASSERT_NE(copy.index, 0) << c.name;
            EntityHandleList filed;
            world->tagIndex.findAll(String(c.tag), filed);
            // The written item may be filed under the same tag, so the handles are counted one by
            // one. Exactly 1 shows that setting the tag while reading neither missed the index nor
            // filed the item twice.
            EXPECT_EQ(std::count(filed.begin(), filed.end(), read->getHandle()), 1) << c.name;
            EXPECT_EQ(std::count(filed.begin(), filed.end(), copy), 1) << c.name;
        }
        Collectable* described = Collectable::createRegistered();
        described->displayName = c.name;
        std::vector<ToolBarParam> list;
        described->describe(list, false);
        EXPECT_EQ(described->tagName, c.tag) << "described " << c.name;
    }
}

}  // namespace
