// Containers: uses, keys and lock picks, the weight limit, opening and
// closing, the loot window, sounds, the owned inventory, both stored forms,
// and taking items out through a character's commands in a running World.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Inventory.h"
#include "game/entity/usable/tests/UsingCharacter.h"
#include "game/net/NetCommand.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/MissionFile.h"
#include "game/world/tests/UnitFixture.h"

namespace {

using itemtest::TestItem;

// A character that takes its orders from the test: it reports no brain, and it sees whatever it is
// asked about, so no use fails for want of sight.
class Opener : public Actor {
public:
    static Opener* make() { return usabletest::makeUser<Opener>(); }
    bool hasBrain() override { return false; }
    bool lineOfSightTo(EntityHandle) override { return true; }
};

// Writes down each sound's owner key and file name instead of playing it. The position and the
// other arguments are dropped.
class SoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t owner, const String& name, const Vector3&, bool, std::int32_t) override {
        played.emplace_back(owner, std::string(name.c_str()));
    }
    std::vector<std::pair<std::int32_t, std::string>> played;
};

// Notes who was shown whose contents, in order, so a test can count the loot windows as well as
// check them.
class LootLog : public WorldHandler {
public:
    void openLoot(EntityHandle actor, EntityHandle target) override { opened.emplace_back(actor, target); }
    std::vector<std::pair<EntityHandle, EntityHandle>> opened;
};

class ContainerTest : public itemtest::ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        worldtest::makePlayers(*world, 3, {1});
        // The sound output is shared beyond this fixture, so the one in place before is kept for
        // TearDown to put back.
        previousSounds = setActorSoundOutput(&sounds);
        world->handler = &loot;
    }
    void TearDown() override {
        // The log objects are members of the fixture. The World and the sound output must let go
        // of them before they are destroyed.
        world->handler = nullptr;
        setActorSoundOutput(previousSounds);
        ActorItemsTest::TearDown();
    }
    // Makes a closed container with no sprite and without calling start. Its tag doubles as the
    // name of the key that fits it.
    Container* chest(const char* tag = "") {
        Container* c = Container::createRegistered();
        c->setTagName(String(tag));
        c->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        // Map cells are a quarter of a unit: world position 10 is cell 40, and the four cells to
        // the far corner make a box one unit wide. Both corners must be set before updateMapCells
        // enters the box in the map.
        c->position = Integer3(40, 0, 40);
        c->farCorner = c->position + Integer3(4, 4, 4);
        c->updateMapCells();
        return c;
    }
    // Stands half a unit from the chest unless told otherwise, and belongs to player 1, the human
    // one, both by index and in the squad.
    Opener* user(const Vector3& at = Vector3(9.5f, 0.0f, 10.0f)) {
        Opener* u = Opener::make();
        place(u, at);
        u->updateMapCells();
        u->playerIndex = 1;
        world->players[1].squad.push_back(u->getHandle());
        return u;
    }
    static ActionResult use(Container& c, Entity& by) {
        // The option names the container itself, which the family takes as a use with empty hands:
        // secondOf turns it into no second entity.
        return c.getDefaultAction(by.getHandle(), Entity::handleOption(c.getHandle()));
    }
    // Items of the same kind can join into one stack, so tests that count stacks choose the kind
    // with care.
    static TestItem* weighing(float weight, std::int32_t count = 1, std::int32_t kind = 0) {
        TestItem* item = TestItem::make(count, kind);
        item->weight = weight;
        return item;
    }
    // Both name and owner must match. Lock sounds are looked for under owner 0, the container's
    // own sounds under its voice key, so a sound played for the wrong owner is not found.
    bool heard(const std::string& name, std::int32_t owner) const {
        for (const auto& [key, played] : sounds.played) {
            if (played == "sound/game/" + name + ".wav" && key == owner) return true;
        }
        return false;
    }

    SoundLog sounds;
    LootLog loot;
    ActorSoundOutput* previousSounds = nullptr;
};

TEST_F(ContainerTest, aMatchingKeyUnlocksAndOpensInOneUseAndTheLootWindowFollows) {
    Container* safe = chest("vault");
    safe->setLocked(true);
    Opener* u = user();
    TestItem* key = TestItem::make();
    // The key fits because its tag equals the container's. Nothing else links the two.
    key->setTagName(String("vault"));
    EntityHandle added;
    // The key is carried, not named by the option, so the use has to search the character's
    // inventory for it.
    ASSERT_EQ(u->addToInventory(key->getHandle(), added, 1, true).code, 0);

    const ActionResult result = use(*safe, *u);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.reason, "nowUnlocked");
    EXPECT_FALSE(safe->locked);
    EXPECT_TRUE(safe->lockable) << "a container once locked stays lockable";
    // Without an opening sequence the move ends at once.
    EXPECT_EQ(safe->stateName, "Opened");
    EXPECT_TRUE(safe->open);
    EXPECT_TRUE(safe->isActive());
    ASSERT_EQ(loot.opened.size(), 1u);
    EXPECT_EQ(loot.opened[0], std::make_pair(u->getHandle(), safe->getHandle()));
    EXPECT_EQ(u->interactionTarget, safe->getHandle());
    EXPECT_TRUE(heard("lockUnlocked", 0));
    // No sound set was chosen, so the file name starts with the default set, "Safe".
    EXPECT_TRUE(heard("SafeOpen", entityVoiceKey(safe->getHandle())));
    EXPECT_TRUE(safe->user.isNull()) << "the opener is forgotten once the move ends";
}

TEST_F(ContainerTest, locksRefuseAndAlwaysOpenContainersIgnoreThem) {
    Opener* u = user();
    Container* untagged = chest();
    untagged->setLocked(true);
    // The second try shows that a refusal leaves no trace: the lock holds and gives the same
    // answer again.
    for (int i = 0; i < 2; ++i) {
        const ActionResult result = use(*untagged, *u);
        EXPECT_EQ(result.code, Usable::kRefused);
        EXPECT_EQ(result.reason, "isLocked");
    }
    EXPECT_EQ(untagged->stateName, "Closed");
    EXPECT_TRUE(heard("lockRattle", 0));

    // The tag names a key, but this user carries none, so the result is the same as for a lock
    // without a tag.
    Container* keyless = chest("vault");
    keyless->setLocked(true);
    EXPECT_EQ(use(*keyless, *u).reason, "isLocked") << "a tag lock without the key";

    // Locked on purpose: the flag for always open has to win over the lock.
    Container* shelf = chest();
    shelf->setLocked(true);
    shelf->alwaysOpen = true;
    const ActionResult result = use(*shelf, *u);
    EXPECT_EQ(result.code, 0);
    ASSERT_EQ(loot.opened.size(), 1u);
    EXPECT_EQ(loot.opened[0].second, shelf->getHandle());
    EXPECT_EQ(shelf->stateName, "Closed") << "no open and close cycle";
    // The bare name of the set, without "Open" or "Close", since the container does not change its
    // state.
    EXPECT_TRUE(heard("Safe", entityVoiceKey(shelf->getHandle())));
    // Although locked is set, there is nothing to pick on a container whose lock is ignored.
    EXPECT_EQ(shelf->applySkill(u->getHandle(), String("lockpick"), 0).code, Usable::kNothingToDo);
}

TEST_F(ContainerTest, usesThatCannotHappenAndClosingByAnotherCharacter) {
    Container* c = chest();
    // An item has a valid handle but is no character, so this refusal is not the one for a missing
    // entity.
    TestItem* notACharacter = TestItem::make();
    EXPECT_EQ(use(*c, *notACharacter).code, Usable::kNotACharacter);
    // About 42 units from the chest, far beyond reach, while the default place is half a unit
    // away.
    Opener* far = user(Vector3(40.0f, 0.0f, 40.0f));
    EXPECT_EQ(use(*c, *far).code, Usable::kOutOfReach);
    EXPECT_EQ(c->stateName, "Closed");

    Opener* first = user();
    Opener* second = user(Vector3(10.0f, 0.0f, 9.5f));
    ASSERT_EQ(use(*c, *first).code, 0);
    ASSERT_EQ(c->stateName, "Opened");
    // The container does not belong to whoever opened it: a use by anyone in reach closes it
    // again.
    const ActionResult closing = use(*c, *second);
    EXPECT_EQ(closing.code, 0);
    EXPECT_EQ(c->stateName, "Closed");
    EXPECT_FALSE(c->open);
    EXPECT_FALSE(c->isActive());
    EXPECT_EQ(loot.opened.size(), 1u) << "closing opens no window";
}

TEST_F(ContainerTest, switchingOnOpensWithoutAWindowAndSwitchingOffClosesOnlyAnOpenContainer) {
    Container* c = chest();
    // Switching off a closed container must do nothing, not run through a closing move.
    c->setActive(false);
    EXPECT_EQ(c->stateName, "Closed");
    EXPECT_FALSE(c->open);

    c->setActive(true);
    EXPECT_EQ(c->stateName, "Opened");
    EXPECT_TRUE(c->isActive());
    // A script's switch has no user, so there is nobody to show the contents to.
    EXPECT_TRUE(loot.opened.empty());

    c->setActive(false);
    EXPECT_EQ(c->stateName, "Closed");
    EXPECT_FALSE(c->open);
    EXPECT_FALSE(c->isActive());
    // An unknown state is turned down with false, and the state held before stays.
    EXPECT_FALSE(c->setState(String("Death"))) << "only the four states";
    EXPECT_EQ(c->stateName, "Closed");
}

TEST_F(ContainerTest, theWeightLimitRefusesUnlessSkippedAndHeldItemsAreToldTheirHolder) {
    Container* c = chest();
    // With a limit of 10, the item of 8 fits, and a further 3 would make 11 and is refused.
    c->maximumWeight = 10;
    TestItem* eight = weighing(8.0f);
    ASSERT_EQ(c->addToInventory(eight->getHandle(), 1, 0).code, 0);
    // The item itself is told it was picked up. The refused one below must hear nothing, as it
    // never changed hands.
    EXPECT_EQ(eight->hooks, std::vector<std::string>{"pickedUp"});

    TestItem* three = weighing(3.0f);
    const ActionResult refused = c->addToInventory(three->getHandle(), 1, 0);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.reason, "tooHeavy");
    EXPECT_FALSE(c->containsItem(three->getHandle()));
    EXPECT_TRUE(three->hooks.empty());

    // The last argument, 1, skips the weight check, so the container may end up over its limit.
    // The weight is then the true sum, 8 and 3.
    EXPECT_EQ(c->addToInventory(three->getHandle(), 1, 1).code, 0) << "the check skipped";
    EXPECT_FLOAT_EQ(c->getWeight(), 11.0f);

    // chest sets no limit, so this one still has the default of 0.
    Container* empty = chest();
    EXPECT_EQ(empty->addToInventory(weighing(0.5f)->getHandle(), 1, 0).reason, "tooHeavy")
        << "a limit of 0 takes only weightless items";
    EXPECT_EQ(empty->addToInventory(weighing(0.0f)->getHandle(), 1, 0).code, 0);

    // Only what the container holds leaves it.
    TestItem* elsewhere = weighing(1.0f);
    const ActionResult missing = c->removeFromInventory(elsewhere->getHandle(), 1, 0);
    // Asking for an item held elsewhere gives code 4 and no subject, so a caller cannot mistake it
    // for an item handed over.
    EXPECT_EQ(missing.code, 4);
    EXPECT_TRUE(missing.subject.isNull());
    const ActionResult taken = c->removeFromInventory(eight->getHandle(), 1, 0);
    ASSERT_EQ(taken.code, 0);
    EXPECT_EQ(taken.subject, eight->getHandle());
    EXPECT_EQ(eight->hooks.back(), "dropped");
    EXPECT_FALSE(c->containsItem(eight->getHandle()));
}

TEST_F(ContainerTest, lockPickingUnlocksAndLocksWithTheirSounds) {
    Opener* u = user();
    u->sheet.current.skills[Skills::Lockpick] = 200;
    Container* c = chest();
    c->setLocked(true);
    c->chanceToUnlock = 20;
    // A skill that does not open locks is answered with nothing to do and must leave the lock
    // alone.
    EXPECT_EQ(c->applySkill(u->getHandle(), String("science"), 0).code, Usable::kNothingToDo);
    EXPECT_TRUE(c->locked);
    EXPECT_TRUE(c->canUseSkillOn(String("lockpick")));
    EXPECT_FALSE(c->canUseSkillOn(String("science")));

    ActionResult result;
    // A roll can miss even with a skill of 200, so up to 200 tries are allowed. The loop has to
    // stop at the first success: by the rules of pickLock, picking an unlocked lock closes it
    // again and gives "lockpickLocked".
    for (int i = 0; i < 200 && c->locked; ++i) result = c->applySkill(u->getHandle(), String("lockpick"), 0);
    EXPECT_FALSE(c->locked);
    EXPECT_EQ(result.reason, "lockpickUnlocked");
    EXPECT_TRUE(heard("lockPick", 0));
}

// The material is what follows "Rustle_" in the name of the set. Sets without that prefix have
// none and give an empty string.
TEST_F(ContainerTest, soundMaterialsFollowTheRustleSets) {
    Container* c = chest();
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Rustle_Wood", "Wood"},     {"Rustle_Pot", "Pot"}, {"Rustle_Tool", "Tool"},
        {"Rustle_Locker", "Locker"}, {"Safe", ""},          {"Chest", ""}};
    for (const auto& [set, material] : cases) {
        c->soundType = String(set);
        EXPECT_EQ(c->getSoundMaterial(), material) << set;
    }
    EXPECT_EQ(Container::soundSets().size(), 12u);
    EXPECT_EQ(Container::soundSets().front(), "Safe");
}

TEST_F(ContainerTest, theInventoryIsMadeWithTheContainerEmptiedWithItAndRemovedWithIt) {
    Container* c = chest();
    // The container has an inventory as soon as it is created: no test code made one or called
    // start.
    auto* contents = dynamic_cast<Inventory*>(liveEntity(c->getInventoryHandle()));
    ASSERT_NE(contents, nullptr);
    TestItem* item = weighing(0.0f);
    ASSERT_EQ(c->addToInventory(item->getHandle(), 1, 1).code, 0);
    EntityHandleList attached;
    // The inventory must be among the attached entities, so that whatever gathers a container's
    // parts finds it too.
    c->collectAttached(attached);
    EXPECT_NE(std::find(attached.begin(), attached.end(), contents->getHandle()), attached.end());
    EXPECT_EQ(c->getInventory(false), EntityHandleList{item->getHandle()});

    // Ends the items inside but not the inventory entity, which the container still needs to take
    // new ones.
    c->releaseChildren();
    EXPECT_EQ(liveEntity(item->getHandle()), nullptr);
    EXPECT_NE(liveEntity(contents->getHandle()), nullptr);

    // The handle is copied out first, because contents may no longer be read once the container is
    // removed.
    const EntityHandle inventory = contents->getHandle();
    c->remove();
    EXPECT_EQ(liveEntity(inventory), nullptr);
}

TEST_F(ContainerTest, theBinaryFormRoundTripsReplacesTheInventoryAndDerivesTheState) {
    Container* c = chest("vault");
    c->maximumWeight = 25;
    // The open flag and the state "Opening" disagree on purpose, to show which of them decides
    // after a read.
    c->open = true;
    c->alwaysOpen = true;
    // Set directly and not through setLocked, so that the reader itself must work out that the
    // copy is lockable.
    c->locked = true;
    c->chanceToUnlock = 33;
    c->soundType = String("Fridge");
    c->stateName = String("Opening");
    TestItem* item = weighing(2.0f, 4, 7);
    ASSERT_EQ(c->addToInventory(item->getHandle(), 4, 0).code, 0);
    const std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        c->serialise(pair);
    });
    EXPECT_EQ(c->stateName, "Opening") << "writing changes nothing";

    Container* copy = chest();
    // Taken before the read, since afterwards the container names its new inventory and the old
    // one could not be checked.
    const EntityHandle old = copy->getInventoryHandle();
    EXPECT_TRUE(persisttest::readBinary(*copy, bytes));
    EXPECT_EQ(copy->maximumWeight, 25);
    EXPECT_TRUE(copy->alwaysOpen);
    EXPECT_TRUE(copy->locked);
    EXPECT_TRUE(copy->lockable) << "a locked container is lockable";
    EXPECT_EQ(copy->chanceToUnlock, 33);
    EXPECT_EQ(copy->soundType, "Fridge");
    EXPECT_EQ(copy->stateName, "Opened") << "the stored state gives way to the open flag";
    EXPECT_TRUE(copy->isActive());
    EXPECT_EQ(liveEntity(old), nullptr) << "the inventory read replaces the old one";
    ASSERT_NE(dynamic_cast<Inventory*>(liveEntity(copy->getInventoryHandle())), nullptr);
    const EntityHandleList held = copy->getInventory(false);
    ASSERT_EQ(held.size(), 1u);
    // The copy must own a stack of its own. Sharing the handle would put one item into two
    // containers.
    EXPECT_NE(held[0], item->getHandle()) << "a copy of the stack";

    // A record cut short leaves the container as it was.
    Container* intact = chest();
    // A limit of 3 cannot come from the record, which holds 25, so finding 3 afterwards proves
    // that nothing was applied.
    intact->maximumWeight = 3;
    // One cut falls in the middle of the record, the other close to its start, so the read fails
    // at different stages.
    for (std::size_t cut : {bytes.size() / 2, std::size_t{6}}) {
        const std::string shortened = bytes.substr(0, cut);
        BIStream in = persisttest::over(shortened);
        EntityBinaryStream pair;
        pair.input = &in;
        intact->serialise(pair);
        EXPECT_TRUE(in.failed());
        EXPECT_EQ(intact->maximumWeight, 3);
        // The old inventory must outlive a failed read. Removing it before the new one is complete
        // would leave the container with none.
        EXPECT_NE(dynamic_cast<Inventory*>(liveEntity(intact->getInventoryHandle())), nullptr);
    }
}

TEST_F(ContainerTest, theFieldStreamCarriesTheInventoryInlineAndDerivesTheState) {
    Container* c = chest();
    c->maximumWeight = 12;
    // The reverse of the binary test: "Opening" with the flag unset must come back as "Closed".
    c->open = false;
    c->stateName = String("Opening");
    c->soundType = String("Rustle_Pot");
    TestItem* item = weighing(1.0f, 2, 5);
    ASSERT_EQ(c->addToInventory(item->getHandle(), 2, 0).code, 0);
    const std::string file = persisttest::written([&](BOStream& out) { writeEntityFile(out, c->getHandle()); });
    EXPECT_EQ(c->stateName, "Opening") << "writing changes nothing";

    BIStream in = persisttest::over(file);
    // Unlike readBinary, which fills an existing container, this makes the entity from the stream
    // and gives back its handle.
    auto* copy = dynamic_cast<Container*>(liveEntity(readEntityFromStream(in, false)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->maximumWeight, 12);
    EXPECT_EQ(copy->soundType, "Rustle_Pot");
    EXPECT_EQ(copy->stateName, "Closed");
    ASSERT_NE(dynamic_cast<Inventory*>(liveEntity(copy->getInventoryHandle())), nullptr);
    // The copy must not point at the inventory of the container that was written, or both would
    // share their contents.
    EXPECT_NE(copy->getInventoryHandle(), c->getInventoryHandle());
    const EntityHandleList held = copy->getInventory(false);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NE(held[0], item->getHandle()) << "the file carries the stack whole: the copy holds its own";
    ASSERT_NE(dynamic_cast<TestItem*>(liveEntity(held[0])), nullptr);
    EXPECT_EQ(dynamic_cast<TestItem*>(liveEntity(held[0]))->kind, 5);

    // A file without an inventory gives an empty one, never none.
    Container* bare = chest();
    // The entity is removed and the handle cleared, so the file is written from a container that
    // truly has no inventory.
    liveEntity(bare->getInventoryHandle())->remove();
    bare->inventory = EntityHandle();
    const std::string bareFile = persisttest::written([&](BOStream& out) { writeEntityFile(out, bare->getHandle()); });
    BIStream bareIn = persisttest::over(bareFile);
    auto* rebuilt = dynamic_cast<Container*>(liveEntity(readEntityFromStream(bareIn, false)));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(dynamic_cast<Inventory*>(liveEntity(rebuilt->getInventoryHandle())), nullptr);
    EXPECT_TRUE(rebuilt->getInventory(false).empty());
    // Clears the handle again after the load, to show that start makes a missing inventory on its
    // own as well.
    rebuilt->inventory = EntityHandle();
    rebuilt->start();
    EXPECT_NE(dynamic_cast<Inventory*>(liveEntity(rebuilt->getInventoryHandle())), nullptr) << "start mends it too";
}

TEST_F(ContainerTest, aContainerReadFromAFileShowsThePictureOfItsStateOnceStarted) {
    struct Case {
        const char* label;
        bool open;
        const char* shows;
    } const cases[] = {{"saved open", true, "Opened"}, {"saved shut", false, "Closed"}};
    for (const Case& c : cases) {
        Container* written = chest();
        // The two states differ in their frame, 0 for closed and 3 for open, and each has its own
        // sequence for start to choose.
        giveSprite(*written, "sprites/chest.spr", {{"default", {0}}, {"Closed", {0}}, {"Opened", {3}}});
        // Only the flag is set; the written container is never moved to that state. The reader has
        // to derive the rest.
        written->open = c.open;
        const std::string file =
            persisttest::written([&](BOStream& out) { writeEntityFile(out, written->getHandle()); });
        BIStream in = persisttest::over(file);
        auto* copy = dynamic_cast<Container*>(liveEntity(readEntityFromStream(in, false)));
        ASSERT_NE(copy, nullptr) << c.label;
        copy->start();
        EXPECT_EQ(copy->stateName, c.shows) << c.label;
        // The player sees it as it is: an open one is not taken for shut and used twice.
        EXPECT_EQ(copy->sequenceName, c.shows) << c.label;
    }
}

TEST_F(ContainerTest, aContainerSavedWhileOpeningOpensForItsUserAfterTheLoad) {
    Container* c = chest();
    // With four frames "Opening" takes time, so the use stops in that state. A chest without a
    // sprite would be open at once and there would be no move to save.
    giveSprite(*c, "sprites/chest.spr", {{"Closed", {0}}, {"Opening", {0, 1, 2, 3}}, {"Opened", {0}}});
    c->start();
    Opener* opener = user();
    ASSERT_EQ(use(*c, *opener).code, 0);
    ASSERT_EQ(c->stateName, "Opening");
    std::string saved;
    {
        // Both the writing and the reading run with the saved-game flag set, each in its own
        // block, so the flag does not stay on for later steps.
        const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), true);
        saved = persisttest::written([&](BOStream& out) { ASSERT_TRUE(c->writeStream(out, false)); });
    }
    Container* loaded = Container::createRegistered();
    {
        const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), true);
        const entityfiles::FlagScope loading(saveGameMode, true);
        // Reading back a running game needs this scope and the load flag above as well as the
        // streaming flag.
        const WorldStateReadScope reading;
        BIStream in = persisttest::over(saved);
        ASSERT_TRUE(loaded->readStream(in, false));
        // A restored container is started this way and not with start, so that it stays in the
        // middle of its move.
        loaded->startRestored();
    }
    EXPECT_EQ(loaded->stateName, "Opening");
    // Stands in for the end of the animation, as no World is ticking in this test.
    loaded->onSequenceFinished();
    EXPECT_TRUE(loaded->open);
    EXPECT_EQ(loaded->stateName, "Opened");
    ASSERT_FALSE(loot.opened.empty());
    // The original container never finished its move, so this window can only come from the loaded
    // one, which must have kept its user.
    EXPECT_EQ(loot.opened.back(), std::make_pair(opener->getHandle(), loaded->getHandle())) << "its user looks inside";
}

// ---- In a running World ------------------------------------------------------------------------

class ContainerWorldTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // The tile reaches from height -8 up to 0, the height at which container and character
        // stand. It spans 256 cells, or 64 units, to each side.
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, -8, 0}, {256, 0, 256}), nullptr);
        box = chest();
        looter = user();
        giveSprite(*looter, "sprites/looter.spr", usabletest::walkingSequences(), 3.0f);
        looter->standHeight = 8;
        looter->posture = actornames::kStand;
        looter->sheet.current.derived[Derived::MaxActionPoints] = 10;
        // An order costs nothing to give but is carried out by the character, so it starts with
        // its full ten action points.
        looter->status.actionPoints = 10.0f;
        world->turnMode = 0;
    }
    // Runs whole ticks and moves the World's count and next tick time on after each, which the
    // test must do itself between calls to tick.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }
    static NetCommand order(std::uint8_t opcode, EntityHandle target, EntityHandle item = EntityHandle(),
                            std::uint32_t count = 0) {
        NetCommand command;
        command.opcode = opcode;
        command.target = target;
        command.secondary = item;
        // The count travels in the command's flags value. Orders that need no count, such as
        // TakeAll, leave it at 0.
        command.setFlagsValue(count);
        return command;
    }

    Container* box = nullptr;
    Opener* looter = nullptr;
};

TEST_F(ContainerWorldTest, aUseOrderOpensTheContainerAndTheTakeCommandsMoveItsItems) {
    // The two items have different kinds, 3 and 0, so they cannot merge and can be told apart
    // after the move.
    TestItem* rations = weighing(0.0f, 5, 3);
    TestItem* tool = weighing(0.0f, 1, 0);
    ASSERT_EQ(box->addToInventory(rations->getHandle(), 5, 1).code, 0);
    ASSERT_EQ(box->addToInventory(tool->getHandle(), 1, 1).code, 0);

    looter->executeCommand(order(NetCommand::UseItemOn, box->getHandle()));
    // Makes the looter due on the next tick, so that it starts on the order without delay.
    looter->nextEngineThink = world->nextTickTime;
    // Waits for the result rather than for a fixed time, but gives up after 300 ticks, which the
    // check below then reports.
    for (int i = 0; i < 300 && box->stateName != "Opened"; ++i) ticks(1);
    EXPECT_EQ(box->stateName, "Opened");
    ASSERT_EQ(loot.opened.size(), 1u);
    EXPECT_EQ(loot.opened[0], std::make_pair(looter->getHandle(), box->getHandle()));
    EXPECT_EQ(looter->interactionTarget, box->getHandle());

    // Two of the five rations.
    looter->executeCommand(order(NetCommand::TakeItem, box->getHandle(), rations->getHandle(), 2));
    ticks(2);
    // Five less two leaves three in the same stack, which stays in the box, while the two taken
    // form a stack of the looter's own.
    EXPECT_EQ(rations->getCount(), 3);
    EXPECT_TRUE(box->containsItem(rations->getHandle()));
    EXPECT_EQ(looter->countMatching(rations->getHandle()), 2);

    // What the container does not hold is not taken from it.
    TestItem* stray = weighing(0.0f);
    // The order names a real item and a real container that do not belong together, so it must be
    // dropped without effect.
    looter->executeCommand(order(NetCommand::TakeItem, box->getHandle(), stray->getHandle(), 1));
    ticks(1);
    EXPECT_FALSE(looter->ownsItem(stray->getHandle()));

    looter->executeCommand(order(NetCommand::TakeAll, box->getHandle()));
    ticks(2);
    EXPECT_TRUE(box->getInventory(false).empty());
    EXPECT_TRUE(looter->ownsItem(tool->getHandle()));
    // The rest of the rations joined the taken ones: a sample of the kind counts them.
    EXPECT_EQ(looter->countMatching(weighing(0.0f, 1, 3)->getHandle()), 5);
}

TEST_F(ContainerWorldTest, takeOrdersPastALockOrThroughTheBareInventoryTakeNothing) {
    TestItem* rations = weighing(0.0f, 5, 3);
    // The handle is kept apart from the pointer, because the entity may be gone if the items were
    // wrongly taken.
    const EntityHandle kept = rations->getHandle();
    ASSERT_EQ(box->addToInventory(kept, 5, 1).code, 0);
    // Locked after it was filled. The looter stands within reach, so the lock is what keeps the
    // items in.
    box->setLocked(true);
    looter->executeCommand(order(NetCommand::TakeItem, box->getHandle(), kept, 2));
    ticks(2);
    // TakeAll is tried next to TakeItem because each order must respect the lock by itself.
    looter->executeCommand(order(NetCommand::TakeAll, box->getHandle()));
    ticks(2);
    // Taken rations would merge into a new stack and end: ask by handle first.
    ASSERT_TRUE(box->containsItem(kept)) << "a locked container keeps its items";
    EXPECT_EQ(rations->getCount(), 5);
    // The box keeping its five does not prove that the looter got none, so its inventory is
    // checked too.
    EXPECT_TRUE(looter->getInventory(true).empty());

    // The container's own inventory entity is not a way round the lock, open or not.
    for (const bool locked : {true, false}) {
        box->setLocked(locked);
        // Sent to the inventory's handle instead of the container's. Even with the container
        // unlocked this must move nothing, so the container remains the one way to its items.
        looter->executeCommand(order(NetCommand::TakeAll, box->getInventoryHandle()));
        ticks(2);
        ASSERT_TRUE(box->containsItem(kept)) << "locked " << locked;
    }
    box->setLocked(false);
    // The same order with the container as target now works, which shows that the earlier refusals
    // were not caused by a looter unable to take things.
    looter->executeCommand(order(NetCommand::TakeAll, box->getHandle()));
    ticks(2);
    EXPECT_TRUE(box->getInventory(false).empty()) << "unlocked, it gives its items";
}

}  // namespace
