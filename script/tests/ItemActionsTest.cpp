// The actions on things in the world: items passing between a character of
// the mission and the player's squad, doors, the minimap, killing by zone
// and the brain extraction; their warnings, stored forms and a stored
// trigger running them in the World.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/usable/Door.h"
#include "game/viewer/GameWindowRecord.h"
#include "script/ItemActions.h"
#include "script/tests/ActionFixture.h"

namespace {

using actiontest::ActionTest;
using actiontest::Figure;
using actiontest::kComputer;
using actiontest::kHuman;
using itemtest::LimbActor;
using itemtest::TestItem;

// Adds characters with inventories to the shared action fixture. Most tests place a few of them,
// run one action to its end and then look at who holds the item, what was recorded and which
// warnings came.
class ItemActionsTest : public ActionTest {
protected:
    ItemActionsTest() {
        makePlayers(3);
        // The list of entity classes outlives a single test, so the class is registered only when
        // the lookup finds none, which it reports as a negative index.
        if (findEntityClassIndex(String("TestItem")) < 0) registerEntityClass(&TestItem::type());
    }

    /// A living character on the map at the position, in the player's squad.
    LimbActor* character(const Vector3& at, int player, const char* tag = nullptr) {
        LimbActor* actor = LimbActor::make();
        actor->setWorldPosition(at);
        // The map counts four cells to a World unit, so x = 10 lies in cell 40. The cast drops the
        // fraction toward zero.
        actor->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                   static_cast<std::int32_t>(at.z * 4.0f));
        // The body takes up 2 by 8 by 2 cells, which is half a unit wide and two units high. Both
        // corners must be set before updateMapCells enters the actor in the map.
        actor->farCorner = actor->position + Integer3(2, 8, 2);
        actor->updateMapCells();
        if (tag != nullptr) actor->setTagName(String(tag));
        // A negative player leaves the character in nobody's squad; 0 is a real player.
        if (player >= 0) give(actor, player);
        return actor;
    }
    /// An item tagged so, in the holder's inventory.
    static TestItem* carried(Actor* holder, const char* tag, std::int32_t count = 1) {
        TestItem* item = TestItem::make(count);
        item->setTagName(String(tag));
        // A code of 0 means that the item was taken. A refusal fails the test here and not later,
        // where it would look like a fault of the action.
        EXPECT_EQ(holder->addToInventory(item->getHandle(), count, 1).code, 0);
        return item;
    }
};

// ---- Fields and texts --------------------------------------------------------------------------

TEST_F(ItemActionsTest, descriptionsNameTheFieldsAndTheStoredFormsKeepThem) {
    ActionGiveItemToNPC toNpc;
    toNpc.unit = "trader";
    toNpc.item = "map";
    // The text is taken from the copy, so a single line checks both the wording and that the
    // fields survived being stored.
    EXPECT_STREQ(copyOf(toNpc).getDescription().c_str(), "Give item tagged map to trader");
    ActionGiveItemToHuman toHuman;
    toHuman.unit = "trader";
    toHuman.item = "map";
    EXPECT_STREQ(copyOf(toHuman).getDescription().c_str(), "Give item tagged map from trader to human");
    ActionLockDoor lock;
    lock.door = "gate";
    lock.lock = false;
    ActionLockDoor lockCopy = copyOf(lock);
    EXPECT_STREQ(lockCopy.getDescription().c_str(), "Lock/Unlock Door: gate");
    // The text is the same for locking and unlocking, so the flag has to be checked by itself.
    EXPECT_FALSE(lockCopy.lock);
    ActionJamMinimap jam;
    EXPECT_STREQ(jam.getDescription().c_str(), "Jam Minimap");
    jam.jam = false;
    EXPECT_STREQ(copyOf(jam).getDescription().c_str(), "Unjam Minimap");
    ActionPingMinimap ping;
    EXPECT_EQ(ping.colour, ColorVector(1.0f, 1.0f, 1.0f));
    ping.unit = "beacon";
    ping.colour = ColorVector(1.0f, 0.0f, 0.5f);
    ActionPingMinimap pingCopy = copyOf(ping);
    EXPECT_STREQ(pingCopy.getDescription().c_str(), "Ping Minimap on: beacon");
    EXPECT_EQ(pingCopy.colour, ColorVector(1.0f, 0.0f, 0.5f));
    ActionZoneOfDeath zone;
    // An action nobody has filled in covers "Anywhere", which means it kills without regard to
    // place.
    EXPECT_STREQ(zone.getDescription().c_str(), "Kill everyone in location Anywhere");
    zone.location = "pit";
    zone.outside = true;
    EXPECT_STREQ(copyOf(zone).getDescription().c_str(), "Kill everyone not in location pit");
    ActionBrainExtraction brain;
    EXPECT_STREQ(brain.getDescription().c_str(), "Brain Extraction");
    // The list points at the local actions and owns none of them; the clones made in the loop are
    // owned and freed there.
    for (TriggerAction* action : std::vector<TriggerAction*>{&toNpc, &toHuman, &lock, &jam, &ping, &zone, &brain}) {
        EXPECT_EQ(action->pollInterval(), 0.0f) << action->getName().c_str();
        std::unique_ptr<TriggerProperty> fresh(action->clone());
        EXPECT_EQ(fresh->getName(), action->getName());
    }
}

TEST_F(ItemActionsTest, aNormalDeathIsStoredAsNoRecordAndPassedAsTheEmptyText) {
    struct Case {
        const char* chosen;
        const char* passed;
    };
    for (const Case& c : {Case{"", ""}, Case{"Normal", ""}, Case{"Explode", "Explode"}}) {
        SCOPED_TRACE(c.chosen);
        Figure* victim = Figure::create();
        ActionZoneOfDeath action;
        action.deathType = c.chosen;
        ActionZoneOfDeath stored = copyOf(action);
        // "Normal" has already turned into the empty text in the copy, while "Explode" is kept as
        // it is.
        EXPECT_STREQ(stored.deathType.c_str(), c.passed);
        // No location was set, so the zone is "Anywhere" and the victim is reached wherever it was
        // created.
        EXPECT_GE(secondsToFinish(stored), 0);
        EXPECT_EQ(victim->deaths, std::vector<std::string>{c.passed});
        // A victim left behind would be in reach of the next case's action as well, so each round
        // clears its own away.
        victim->remove();
        world->flushDeletedEntities();
    }
}

// ---- Give items -----------------------------------------------------------------------------------

TEST_F(ItemActionsTest, anItemGoesFromTheSquadMemberHoldingItToTheFirstTaggedUnit) {
    LimbActor* hero = character(Vector3(10.0f, 0.0f, 10.0f), kHuman);
    LimbActor* medic = character(Vector3(11.0f, 0.0f, 10.0f), kHuman);
    LimbActor* trader = character(Vector3(40.0f, 0.0f, 40.0f), kComputer, "trader");
    LimbActor* other = character(Vector3(41.0f, 0.0f, 40.0f), kComputer, "trader");
    // The medic is the second member of the squad, so the action has to search the members and
    // cannot simply take the first.
    TestItem* map = carried(medic, "map");
    ActionGiveItemToNPC action;
    action.unit = "trader";
    action.item = "map";
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_FALSE(medic->hasItem(map->getHandle()));
    EXPECT_TRUE(trader->hasItem(map->getHandle()));
    // Both traders carry the tag, and the item goes to the one created first.
    EXPECT_FALSE(other->hasItem(map->getHandle()));
    EXPECT_EQ(warnings.count(), 0u);

    // Nobody of the squad holds it now.
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("no human actor has item"));
    EXPECT_TRUE(trader->hasItem(map->getHandle()));

    // Two entities carry the tag: nothing moves.
    TestItem* copy = carried(hero, "map");
    warnings.clear();
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("no item selected or more than one item found"));
    EXPECT_TRUE(hero->hasItem(copy->getHandle()));
}

TEST_F(ItemActionsTest, anItemGivenToAMissingUnitHasLeftItsHolder) {
    LimbActor* hero = character(Vector3(10.0f, 0.0f, 10.0f), kHuman);
    TestItem* key = carried(hero, "key");
    ActionGiveItemToNPC action;
    action.unit = "nobody";
    action.item = "key";
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("script did not specify a unit - aborting"));
    // The item is taken from its holder before the receiver is looked up. When the receiver is
    // missing, the item is not put back.
    EXPECT_FALSE(hero->hasItem(key->getHandle()));
}

TEST_F(ItemActionsTest, anItemFromACharacterGoesToTheNearestLivingSquadMemberHoweverFar) {
    LimbActor* far = character(Vector3(100.0f, 0.0f, 100.0f), kHuman);
    LimbActor* dead = character(Vector3(20.0f, 0.0f, 20.0f), kHuman);
    LimbActor* nearer = character(Vector3(70.0f, 0.0f, 70.0f), kHuman);
    // At about 14 units from the holder he is closer than either living member, so only his zero
    // hit points keep him from being chosen.
    dead->status.hitPoints = 0;
    // Created before the holder under the same tag, but with nothing on him. The search has to go
    // on to the next tagged unit.
    LimbActor* empty = character(Vector3(12.0f, 0.0f, 12.0f), kComputer, "guards");
    LimbActor* holder = character(Vector3(10.0f, 0.0f, 10.0f), kComputer, "guards");
    // The tag's first entity cannot be carried: the second is the item.
    Figure* sign = Figure::create("pass");
    TestItem* pass = carried(holder, "pass", 3);
    ActionGiveItemToHuman action;
    action.unit = "guards";
    action.item = "pass";
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(warnings.count(), 0u);
    // One of the stack of three left the holder; the nearest living member, 84 units away, has it.
    EXPECT_TRUE(holder->hasItem(pass->getHandle()));
    // Giving takes one piece from the stack, so 3 becomes 2 and the original entity stays where it
    // was. What the receiver gets is a separate entity with a count of 1.
    EXPECT_EQ(pass->count, 2);
    EntityHandleList received = nearer->getInventory(true);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().resolve()->getCount(), 1);
    EXPECT_TRUE(far->getInventory(true).empty());
    EXPECT_TRUE(dead->getInventory(true).empty());
    EXPECT_TRUE(empty->getInventory(true).empty());
    (void)sign;
}

TEST_F(ItemActionsTest, givingToTheSquadReportsEachMissingPiece) {
    LimbActor* holder = character(Vector3(10.0f, 0.0f, 10.0f), kComputer, "guard");
    Figure* statue = Figure::create("statue");
    TestItem* pass = carried(holder, "pass");
    struct Case {
        const char* unit;
        const char* item;
        const char* warning;
    };
    const Case cases[] = {
        {"guard", "nothing", "no item selected or more than one item found"},
        {"guard", "statue", "no item selected"},
        {"nobody", "pass", "script did not specify a unit - aborting"},
        {"statue", "pass", "no actor has item"},
    };
    for (const Case& c : cases) {
        // Each case expects exactly one warning, so the previous one is cleared away first.
        warnings.clear();
        ActionGiveItemToHuman action;
        action.unit = c.unit;
        action.item = c.item;
        EXPECT_GE(secondsToFinish(action), 0);
        ASSERT_EQ(warnings.count(), 1u) << c.warning;
        EXPECT_TRUE(warnings.contains(c.warning)) << c.warning;
        // In these four cases the action gives up before it touches the inventory.
        EXPECT_TRUE(holder->hasItem(pass->getHandle())) << c.warning;
    }
    // Player 1 has members but none alive: the item has left its holder all the same.
    LimbActor* dead = character(Vector3(20.0f, 0.0f, 20.0f), kHuman);
    // This makes him a squad member who does not count as living, so the choice of a receiver
    // comes up empty only after the item was taken.
    dead->status.hitPoints = 0;
    warnings.clear();
    ActionGiveItemToHuman action;
    action.unit = "guard";
    action.item = "pass";
    EXPECT_GE(secondsToFinish(action), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("no human actor is Alive"));
    EXPECT_FALSE(holder->hasItem(pass->getHandle()));
    EXPECT_TRUE(dead->getInventory(true).empty());
    (void)statue;
}

// ---- Doors ---------------------------------------------------------------------------------------

TEST_F(ItemActionsTest, onlyALockableDoorLocksAndEveryDoorUnlocks) {
    Door* plain = Door::createRegistered();
    plain->setTagName(String("gates"));
    Door* lockable = Door::createRegistered();
    lockable->setTagName(String("gates"));
    // The other door keeps its default and cannot be locked. It bears the same tag, so one action
    // meets both kinds.
    lockable->lockable = true;
    ActionLockDoor lock;
    lock.door = "gates";
    EXPECT_GE(secondsToFinish(lock), 0);
    // A door that cannot be locked is passed over without a warning; the count of 0 below covers
    // this.
    EXPECT_FALSE(plain->isLocked());
    EXPECT_TRUE(lockable->isLocked());
    ActionLockDoor unlock;
    unlock.door = "gates";
    unlock.lock = false;
    EXPECT_GE(secondsToFinish(unlock), 0);
    EXPECT_FALSE(lockable->isLocked());
    EXPECT_EQ(warnings.count(), 0u);
    ActionLockDoor none;
    none.door = "vault";
    EXPECT_GE(secondsToFinish(none), 0);
    // Here no door has the tag at all, and that does warn, in the same words the other actions use
    // for a missing unit.
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("script did not specify a unit - aborting"));
}

// ---- Minimap -----------------------------------------------------------------------------------------

TEST_F(ItemActionsTest, theMinimapActionsNeedTheGameWindow) {
    Figure::create("beacon", Vector3(10.6f, -3.2f, 0.0f), false);
    ActionJamMinimap jam;
    ActionPingMinimap ping;
    ping.unit = "beacon";
    EXPECT_GE(secondsToFinish(jam), 0);
    EXPECT_GE(secondsToFinish(ping), 0);
    // Without a window the jam action finishes and leaves even the World's own flag alone. The
    // ping, whose unit does exist, is dropped just as quietly.
    EXPECT_EQ(world->minimapJammed, 0);
    EXPECT_EQ(warnings.count(), 0u);

    GameWindowRecord window;
    // The World does not own the window, which is a local object, so the pointer is cleared at the
    // end of the test.
    world->handler = &window;
    jam.reset();
    EXPECT_GE(secondsToFinish(jam), 0);
    // The state is kept twice, in the World and in the window, and both must change together.
    EXPECT_EQ(world->minimapJammed, 1);
    EXPECT_TRUE(window.minimapJammed);
    ActionJamMinimap unjam;
    unjam.jam = false;
    EXPECT_GE(secondsToFinish(unjam), 0);
    EXPECT_EQ(world->minimapJammed, 0);
    EXPECT_FALSE(window.minimapJammed);

    ping.colour = ColorVector(0.0f, 1.0f, 0.0f);
    ping.reset();
    EXPECT_GE(secondsToFinish(ping), 0);
    ASSERT_EQ(window.blips.size(), 1u);
    // 10.6 * 4 = 42.4 gives 42, and -3.2 * 4 = -12.8 gives -12. Rounding down would give -13 for
    // the second.
    EXPECT_EQ(window.blips[0].cell, Integer3(42, -12, 0)) << "truncated toward zero";
    EXPECT_EQ(window.blips[0].colour, ColorVector(0.0f, 1.0f, 0.0f));
    ActionPingMinimap lost;
    lost.unit = "nothing";
    EXPECT_GE(secondsToFinish(lost), 0);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("script did not specify a unit - aborting"));
    world->handler = nullptr;
}

// ---- Killing -----------------------------------------------------------------------------------------

TEST_F(ItemActionsTest, theZoneOfDeathKillsWhatLiesInsideOrOutsideItsZone) {
    Zone pit;
    pit.name = "pit";
    pit.x0 = 0.0f;
    pit.x1 = 20.0f;
    pit.z0 = 0.0f;
    pit.z1 = 20.0f;
    pit.y0 = 0.0f;
    pit.y1 = 10.0f;
    world->zones.push_back(pit);
    Figure* inPit = Figure::create(nullptr, Vector3(10.0f, 0.0f, 10.0f));
    Figure* outOfPit = Figure::create(nullptr, Vector3(50.0f, 0.0f, 50.0f));
    // One of the two belongs to the human squad, which shows that the zone does not spare the
    // player's own people.
    give(inPit, kHuman);
    struct Case {
        const char* location;
        bool outside;
        int inPitDeaths;
        int outOfPitDeaths;
    };
    // A name that no zone bears counts as "Anywhere", so everybody dies. Nothing lies outside
    // "Anywhere", so that combination kills nobody. For the pit the flag simply swaps the two
    // figures.
    const Case cases[] = {
        {"Anywhere", false, 1, 1}, {"Anywhere", true, 0, 0}, {"nowhere known", false, 1, 1},
        {"pit", false, 1, 0},      {"pit", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + (c.outside ? " outside" : " inside"));
        // The figures only record their deaths and live on, so their lists are emptied before each
        // case.
        inPit->deaths.clear();
        outOfPit->deaths.clear();
        ActionZoneOfDeath action;
        action.location = c.location;
        action.outside = c.outside;
        EXPECT_GE(secondsToFinish(action), 0);
        EXPECT_EQ(static_cast<int>(inPit->deaths.size()), c.inPitDeaths);
        EXPECT_EQ(static_cast<int>(outOfPit->deaths.size()), c.outOfPitDeaths);
    }
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(ItemActionsTest, theBrainExtractionKillsItsSubjectExplodingAndNothingBefore) {
    Figure* subject = Figure::create();
    ActionBrainExtraction action;
    // With no subject set the action finishes and leaves the bystander unharmed, even though it is
    // the one that becomes the subject next.
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_TRUE(subject->deaths.empty());
    world->brainExtractionSubject = subject->getHandle();
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(subject->deaths, std::vector<std::string>{"Explode"});
    // A subject that has gone is nobody.
    subject->remove();
    // The World still holds the handle of the removed subject. Running again has to cope with a
    // handle that leads to nothing and must not warn.
    world->flushDeletedEntities();
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(warnings.count(), 0u);
}

// ---- In the World ----------------------------------------------------------------------------------------

TEST_F(ItemActionsTest, aStoredTriggerHandsOverTheKeyLocksTheDoorAndJamsTheMinimap) {
    GameWindowRecord window;
    world->handler = &window;
    LimbActor* hero = character(Vector3(10.0f, 0.0f, 10.0f), kHuman);
    LimbActor* warden = character(Vector3(30.0f, 0.0f, 30.0f), kComputer, "warden");
    TestItem* key = carried(warden, "cellkey");
    Door* cell = Door::createRegistered();
    cell->setTagName(String("cell"));
    cell->lockable = true;
    // From here on this local name hides the fixture's give(), so characters have to be put into
    // their squads before it.
    auto* give = new ActionGiveItemToHuman();
    give->unit = "warden";
    give->item = "cellkey";
    auto* lock = new ActionLockDoor();
    lock->door = "cell";
    auto* jam = new ActionJamMinimap();
    // The ping comes after this blocking action, so the blip at the end shows that jamming
    // finished and let the trigger go on.
    jam->setBlocking(true);
    auto* ping = new ActionPingMinimap();
    ping->unit = "warden";
    runStoredTrigger({give, lock, jam, ping});
    // The warden held a single piece, so the very same entity changes hands. With a stack, the
    // original would have stayed behind.
    EXPECT_TRUE(hero->hasItem(key->getHandle()));
    EXPECT_FALSE(warden->hasItem(key->getHandle()));
    EXPECT_TRUE(cell->isLocked());
    EXPECT_EQ(world->minimapJammed, 1);
    ASSERT_EQ(window.blips.size(), 1u);
    // The warden stands at 30 on both axes, and 30 * 4 gives cell 120.
    EXPECT_EQ(window.blips[0].cell, Integer3(120, 0, 120));
    EXPECT_TRUE(world->triggers.getTriggers().empty()) << "the trigger ran through and is gone";
    // The characters' own updates may warn (they have no sprites); the actions may not.
    for (const std::string& line : warnings.lines()) EXPECT_EQ(line.find("script/"), std::string::npos) << line;
    cell->remove();
    world->handler = nullptr;
}

}  // namespace
