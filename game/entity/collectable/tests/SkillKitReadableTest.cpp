// Skill kits handing their skill to the target, books, data disks and
// Geiger counters, used through the actor's use path.

#include <gtest/gtest.h>

#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/collectable/ReadableItem.h"
#include "game/entity/collectable/SkillKit.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/viewer/WKavdex.h"
#include "game/viewer/WorldHandler.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

// Uses skill kits, books, data disks and counters the way a character would, and checks the
// answer, the item's state and the sounds that follow. The KitTest fixture installs a recording
// handler on the world, while SkillTarget sits at the far end and notes which user, skill and tool
// reached it. Sounds pile up in one list per test, so loops that compare them clear it before
// acting. The constant is the perk slot that one book case fills to get a larger gain.
constexpr int kPerkQuickStudy = 45;

/// A target that records the skill it was asked to apply and answers "done".
class SkillTarget : public Entity {
public:
    static SkillTarget* make() { return Entity::createOfClass<SkillTarget>(Entity::classType(), true); }
    // Unpacks the option into a handle, so a test can compare the tool with the kit it used. The
    // reason "done" comes from here, so seeing it after useEntity() shows that the kit passed the
    // target's answer back.
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override {
        lastUser = user;
        lastSkill = skill;
        lastTool = optionHandle(option);
        ++asked;
        ActionResult result;
        result.code = 0;
        result.reason = "done";
        result.subject = ownHandle;
        return result;
    }
    EntityHandle lastUser;
    String lastSkill;
    EntityHandle lastTool;
    int asked = 0;
};

// Records instead of playing or opening anything. GoogleTest builds a new fixture for each test,
// so both records start empty there.
class Screens : public WorldHandler {
public:
    void playPlayerSound(Player*, const String& path) override { sounds.push_back(path.c_str()); }
    void openKavdex() override { ++opened; }
    std::vector<std::string> sounds;
    int opened = 0;
};

class KitTest : public ItemTest {
protected:
    // The remembered wrist computer page is static and outlives a fixture, so it is reset both
    // here and in TearDown(); otherwise one test's page could show up in the next.
    void SetUp() override {
        ItemTest::SetUp();
        WKavdex::resetForTests();
        world->handler = &screens;
    }
    void TearDown() override {
        // The handler points at a member of this fixture, so the world must let go of it before
        // the fixture is destroyed.
        world->handler = nullptr;
        WKavdex::resetForTests();
        ItemTest::TearDown();
    }
    // Gives the item to a new character's inventory, not to a hand, which matters for items that
    // work only when held. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    Wearer* holding(Entity* item) {
        Wearer* user = Wearer::make();
        EXPECT_EQ(user->addToInventory(item->getHandle(), 1, 1).code, 0);
        return user;
    }
    Screens screens;
};

TEST_F(KitTest, theNewClassesFollowBreakableInTheRegistry) {
    const std::int32_t breakable = findEntityClassIndex(String("Breakable"));
    ASSERT_GE(breakable, 0);
    // The order of this list is what is tested: Consumable must sit at Breakable's index plus 1,
    // and so on up to Geiger at plus 7.
    const char* const names[] = {"Consumable", "Lockpick",  "RepairObject", "SkillConsumable",
                                 "Book",       "Datashard", "Geiger"};
    for (std::int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(findEntityClassIndex(String(names[i])), breakable + 1 + i) << names[i];
        Entity::ClassType* type = entityClassAt(breakable + 1 + i);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getClassFlags(), 1) << names[i];
        // Creating an entity through the entry shows that it builds the class it is listed under,
        // not merely that the name is found.
        Entity* made = type->create(true);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className, names[i]);
    }
}

TEST_F(KitTest, eachKitHandsItsSkillToTheTargetWithItselfAsTheTool) {
    Lockpick* pick = Lockpick::createRegistered();
    RepairObject* wrench = RepairObject::createRegistered();
    SkillConsumable* medkit = SkillConsumable::createRegistered();
    // A SkillConsumable takes its skill from itemType; the blank one below leaves it unset and
    // hands over "None".
    medkit->itemType = "firstAid";
    SkillConsumable* blank = SkillConsumable::createRegistered();
    const struct {
        Entity* kit;
        const char* skill;
        const char* sound;
    } cases[] = {{pick, "lockpick", nullptr},
                 {wrench, "repair", "sound/game/UseRepairkit.wav"},
                 {medkit, "firstAid", "sound/game/UseMedkit.wav"},
                 {blank, "None", "sound/game/UseMedkit.wav"}};
    for (const auto& c : cases) {
        screens.sounds.clear();
        Wearer* user = holding(c.kit);
        SkillTarget* target = SkillTarget::make();
        const ActionResult r = user->useEntity(c.kit->getHandle(), target->getHandle());
        EXPECT_EQ(r.reason, "done") << c.skill << ": the target's answer";
        EXPECT_EQ(target->lastSkill, c.skill);
        EXPECT_EQ(target->lastUser, user->getHandle());
        EXPECT_EQ(target->lastTool, c.kit->getHandle());
        // Compares the whole list, so a null sound means that nothing at all was played.
        EXPECT_EQ(screens.sounds, c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        EXPECT_EQ(c.kit->getInventoryCategory(), "kits");
    }
}

// The user is a plain entity with broken set, so the kit is asked through getDefaultAction() with
// the target packed into the option. One target serves all three kits, so its count of zero at the
// end covers them all.
TEST_F(KitTest, aDeadNonActorUserGetsCodeThirtyTwoAndTheTargetIsNotAsked) {
    SkillTarget* user = SkillTarget::make();
    user->broken = true;
    SkillTarget* target = SkillTarget::make();
    Entity* kits[] = {Lockpick::createRegistered(), RepairObject::createRegistered(),
                      SkillConsumable::createRegistered()};
    for (Entity* kit : kits) {
        const ActionResult r = kit->getDefaultAction(user->getHandle(), Entity::handleOption(target->getHandle()));
        EXPECT_EQ(r.code, 32) << kit->className.c_str();
        EXPECT_EQ(r.subject, kit->getHandle());
    }
    EXPECT_EQ(target->asked, 0);
}

// One use is taken off first and the result is then judged: 2 becomes 1 with no reason, 1 becomes
// 0 and says "itemUsedUp". The count is not held at zero, so 0 goes on to -1 and -4 to -5.
TEST_F(KitTest, aKitSpendsItsUsesAndKeepsSayingUsedUpBelowZero) {
    const struct {
        std::int32_t remaining;
        const char* reason;
        std::int32_t after;
    } cases[] = {{3, "", 2}, {2, "", 1}, {1, "itemUsedUp", 0}, {0, "itemUsedUp", -1}, {-4, "itemUsedUp", -5}};
    for (const auto& c : cases) {
        SkillConsumable* kit = SkillConsumable::createRegistered();
        kit->remainingUses = c.remaining;
        const ActionResult r = kit->applySkill(EntityHandle(), String("anything"), 0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.reason, c.reason) << c.remaining;
        EXPECT_EQ(kit->remainingUses, c.after);
        EXPECT_EQ(kit->getAmmoCount(), c.after);
    }
    // A repair kit with its default count is used up by its first use, and spending it leaves the
    // difficulty alone.
    RepairObject* part = RepairObject::createRegistered();
    part->difficulty = 7;
    EXPECT_EQ(part->applySkill(EntityHandle(), String("repair"), 0).reason, "itemUsedUp");
    EXPECT_EQ(part->getDifficulty(), 7);
}

TEST_F(KitTest, aKitIsTheToolOfItsOwnSkillOnly) {
    Lockpick* pick = Lockpick::createRegistered();
    RepairObject* wrench = RepairObject::createRegistered();
    SkillConsumable* medkit = SkillConsumable::createRegistered();
    // With itemType set, the kit answers to that skill alone, so even "None", the skill of a blank
    // kit, is refused below.
    medkit->itemType = "firstAid";
    const struct {
        Entity* kit;
        const char* skill;
        bool tool;
    } cases[] = {{pick, "lockpick", true},    {pick, "repair", false},    {wrench, "repair", true},
                 {wrench, "lockpick", false}, {medkit, "firstAid", true}, {medkit, "doctor", false},
                 {medkit, "None", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.kit->isSkillItemFor(String(c.skill)), c.tool) << c.kit->className.c_str() << " " << c.skill;
    }
    EXPECT_TRUE(medkit->isSkillConsumable());
    EXPECT_FALSE(pick->isSkillConsumable());
}

// The figures fit a third of the distance to 100, rounded down and capped at 15: 91 gains 9 / 3 =
// 3, 98 gains nothing, and -5 gains the full 15. The perk adds on top of the cap, taking 40 to 62
// instead of 55.
TEST_F(KitTest, aBookTeachesUpToFifteenAndStaysWhenItTeachesNothing) {
    const struct {
        std::int32_t skill;
        bool quickStudy;
        std::int32_t after;
        const char* reason;
    } cases[] = {{40, false, 55, "learntSomething"}, {91, false, 94, "learntSomething"},
                 {98, false, 98, "noBenefit"},       {40, true, 62, "learntSomething"},
                 {-5, false, 10, "learntSomething"}, {100, false, 100, "noBenefit"}};
    for (const auto& c : cases) {
        Book* book = Book::createRegistered();
        book->skill = "lockpick";
        Wearer* reader = holding(book);
        Attributes base = reader->getBaseAttributes();
        base.skills[Skills::Lockpick] = c.skill;
        if (c.quickStudy) base.perks[kPerkQuickStudy] = 1;
        reader->setAttributes(base);
        screens.sounds.clear();
        // The handle is saved before reading because a book that teaches is deleted, after which
        // the pointer must not be used.
        const EntityHandle handle = book->getHandle();
        const ActionResult r = reader->useEntity(handle, reader->getHandle());
        // Deletion is deferred until the world flushes, so gone() can be judged only after this.
        flush();
        EXPECT_EQ(r.reason, c.reason) << c.skill;
        EXPECT_EQ(reader->getBaseAttributes().skills[Skills::Lockpick], c.after) << c.skill;
        const bool learnt = std::string(c.reason) == "learntSomething";
        EXPECT_EQ(gone(handle), learnt) << c.skill;
        if (!learnt) {
            EXPECT_TRUE(reader->hasItem(handle)) << c.skill << ": the book is still the reader's";
        }
        // The sound is expected in every case, including those where nothing is learnt.
        EXPECT_EQ(screens.sounds, std::vector<std::string>{"sound/game/UseBook.wav"});
    }
}

TEST_F(KitTest, aDiskUploadsItsTextOnceAndOpensTheWristComputerOnIt) {
    world->speechTexts.clear();
    // A disk finds its text under its label and its title under "title_" plus that label.
    ASSERT_TRUE(world->speechTexts.parse("title_disk1 = \"Field notes\"\ndisk1 = \"The well is dry.\"\n",
                                         String("mission texts")));
    // One entry exists beforehand, so the uploaded one must be appended at index 1 and selected
    // there.
    world->dataEntryTitles = {String("Briefing")};
    world->dataEntryLines = {{String("Go.")}};
    Wearer* reader = Wearer::make();

    Datashard* blank = Datashard::createRegistered();
    blank->textLabel = "nothing_here";
    EXPECT_EQ(blank->getDefaultAction(reader->getHandle(), 0).reason, "NoInfo");
    EXPECT_EQ(world->dataEntryTitles.size(), 1u);
    EXPECT_EQ(screens.opened, 0);

    Datashard* disk = Datashard::createRegistered();
    disk->textLabel = "disk1";
    ASSERT_EQ(reader->addToInventory(disk->getHandle(), 1, 1).code, 0);
    SkillTarget* thing = SkillTarget::make();
    thing->broken = true;
    // Only bit 128 is checked, leaving the other bits of the code open.
    EXPECT_EQ(disk->getDefaultAction(thing->getHandle(), 0).code & 128, 128) << "no reader";
    ActionResult r = reader->useEntity(disk->getHandle(), reader->getHandle());
    EXPECT_EQ(r.reason, "InfoUploaded");
    ASSERT_EQ(world->dataEntryTitles.size(), 2u);
    EXPECT_EQ(world->dataEntryTitles[1], "Field notes");
    EXPECT_EQ(world->dataEntryLines[1], (std::vector<String>{String("The well is dry.")}));
    EXPECT_EQ(WKavdex::remembered().page, 2);
    EXPECT_EQ(WKavdex::remembered().showingList, 0);
    EXPECT_EQ(WKavdex::remembered().selectedEntry, 1);
    EXPECT_EQ(screens.opened, 1);
    // The second use finds the entry already there, so it neither adds a duplicate nor opens the
    // wrist computer again.
    r = reader->useEntity(disk->getHandle(), reader->getHandle());
    EXPECT_EQ(r.reason, "AlreadyUploaded");
    EXPECT_EQ(world->dataEntryTitles.size(), 2u);
    EXPECT_EQ(screens.opened, 1);
    EXPECT_FALSE(gone(disk->getHandle())) << "a disk is not used up";
}

TEST_F(KitTest, aSwitchedOnCounterOutsideTheActiveHandSaysOffAndStaysOn) {
    Geiger* counter = Geiger::createRegistered();
    Wearer* user = holding(counter);
    user->status.radPoints = 42;
    counter->switchedOn = true;
    // The counter is in the inventory but not in the active hand, so the reply is "itemOff" while
    // its switch stays as it was.
    ActionResult r = user->useEntity(counter->getHandle(), user->getHandle());
    EXPECT_EQ(r.reason, "itemOff");
    EXPECT_EQ(r.code & 1, 1);
    EXPECT_TRUE(counter->isArmed());

    Geiger* held = Geiger::createRegistered();
    EntityHandle displaced;
    // In the active hand, each use flips the switch: the first reports the user's 42 radiation
    // points as the amount, the second turns it off.
    ASSERT_EQ(user->putInSlot(held->getHandle(), displaced, user->activeHand, 0).code, 0);
    screens.sounds.clear();
    r = user->useEntity(held->getHandle(), user->getHandle());
    EXPECT_EQ(r.reason, "geigerOn");
    EXPECT_EQ(r.subject, user->getHandle());
    EXPECT_EQ(r.amount, 42);
    EXPECT_TRUE(held->isArmed());
    EXPECT_EQ(screens.sounds, std::vector<std::string>{"sound/game/UseGieger.wav"});
    r = user->useEntity(held->getHandle(), user->getHandle());
    EXPECT_EQ(r.reason, "itemOff");
    EXPECT_FALSE(held->isArmed());

    // The use above left it off, so it is switched on again to show that onUnequipped() does the
    // switching off.
    held->switchedOn = true;
    held->onUnequipped(user->getHandle());
    EXPECT_FALSE(held->isArmed()) << "leaving the equipment switches it off";
}

TEST_F(KitTest, aLoadedOrCopiedCounterIsOff) {
    Geiger* counter = Geiger::createRegistered();
    counter->switchedOn = true;
    const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(counter->writeBinary(out, true)); });
    Geiger* fromBinary = Geiger::createRegistered();
    // The reader starts switched on, so finding it off afterwards proves that loading clears the
    // switch, not that it merely kept its default.
    fromBinary->switchedOn = true;
    BIStream in = over(binary);
    ASSERT_TRUE(fromBinary->readBinary(in));
    EXPECT_FALSE(fromBinary->isArmed());
    auto* copy = dynamic_cast<Geiger*>(world->lookup(counter->duplicate()));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isArmed());
}

TEST_F(KitTest, theStoredFormsKeepTheKitsAndReadableItems) {
    Lockpick* pick = Lockpick::createRegistered();
    pick->electronic = true;
    RepairObject* part = RepairObject::createRegistered();
    part->difficulty = 12;
    SkillConsumable* kit = SkillConsumable::createRegistered();
    kit->itemType = "doctor";
    // The two counts differ so that a mix-up between them in either stored form would show.
    kit->numberOfUses = 5;
    kit->remainingUses = 3;
    Book* book = Book::createRegistered();
    book->skill = "science";
    Datashard* disk = Datashard::createRegistered();
    disk->textLabel = "starter_disk";
    for (const bool binary : {true, false}) {
        // Writes the item, then reads the bytes into a new entity made by the item's own class
        // type, so the casts below can succeed. The inner lambda returns nothing and may use
        // ASSERT; this one returns a pointer and has to use EXPECT.
        auto roundTrip = [&](Entity& item) {
            const std::string bytes = written([&](BOStream& out) {
                ASSERT_TRUE(binary ? item.writeBinary(out, true) : item.writeStream(out, false));
            });
            Entity* read = item.getClassType().create(true);
            BIStream in = over(bytes);
            EXPECT_TRUE(binary ? read->readBinary(in) : read->readStream(in, false));
            return read;
        };
        EXPECT_TRUE(dynamic_cast<Lockpick*>(roundTrip(*pick))->electronic) << binary;
        EXPECT_EQ(dynamic_cast<RepairObject*>(roundTrip(*part))->difficulty, 12) << binary;
        auto* readKit = dynamic_cast<SkillConsumable*>(roundTrip(*kit));
        EXPECT_EQ(readKit->itemType, "doctor") << binary;
        EXPECT_EQ(readKit->numberOfUses, 5) << binary;
        EXPECT_EQ(readKit->remainingUses, 3) << binary;
        EXPECT_EQ(dynamic_cast<Book*>(roundTrip(*book))->skill, "science") << binary;
        EXPECT_EQ(dynamic_cast<Datashard*>(roundTrip(*disk))->textLabel, "starter_disk") << binary;
    }
}

}  // namespace
