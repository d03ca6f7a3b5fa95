/*
 * Follows an actor from creation through start, restore and entity file to removal, and checks its
 * brain, inventory, body, equipment and seat in a vehicle on the way. Most tests take a registered
 * actor with hit points, set the fields a level or save would hold, then call start() for a
 * mission start or startRestored() for a loaded save and compare. The world, its random generator,
 * the editor flag and saveGameMode are shared state that steers these calls. Removal is checked by
 * handle, after flushDeletedEntities has run, because raw pointers to removed entities can no
 * longer be used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/usable/Inventory.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::over;
using persisttest::Recorder;
using persisttest::written;

class ActorLifecycleTest : public persisttest::PersistTest {
protected:
    void TearDown() override {
        // Cleared for each test, so one that leaves the flag set cannot make a later test run as a
        // resumed game.
        saveGameMode = false;
        persisttest::PersistTest::TearDown();
    }
    Entity* makeItem() { return Recorder::make(Recorder::itemType()); }
    /// A living actor (hit points 10) that has not started yet.
    Actor* living() {
        Actor* actor = Actor::createRegistered();
        // Must be set before start(), which turns an actor without hit points into a corpse.
        actor->status.hitPoints = 10;
        return actor;
    }
};

TEST_F(ActorLifecycleTest, anUnregisteredActorHasNoSlotNoDefaultsAndNoChildren) {
    // Kept to show that creating an unregistered actor draws no random number, so the world's
    // sequence is undisturbed.
    const Random before = world->getRandom();
    Entity* bare = Actor::classType().create(false);
    auto* actor = dynamic_cast<Actor*>(bare);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->className, "Actor");
    EXPECT_TRUE(actor->getHandle().isNull());
    EXPECT_TRUE(actor->posture.empty()) << "no defaults";
    EXPECT_TRUE(actor->killCounts.empty());
    EXPECT_TRUE(actor->attached.isNull());
    EXPECT_TRUE(actor->inventory.get().isNull());
    EXPECT_EQ(world->getRandom().seed, before.seed);
    // The actor has no handle and no slot in the world, so the test frees it directly instead of
    // calling remove() and flushing.
    actor->destroyAndDelete(Entity::kFreeMemory);
}

TEST_F(ActorLifecycleTest, aRegisteredActorHasItsBrainBothWaysAnInventoryAndThinksWithinOneToTwoSeconds) {
    world->nextTickTime = 40.0f;
    // A copy of the generator from before the creation. Drawing once from it gives the number the
    // actor drew, and equal seeds afterwards prove there was exactly one draw.
    Random reference = world->getRandom();
    auto* actor = dynamic_cast<Actor*>(Actor::classType().create(true));
    ASSERT_NE(actor, nullptr);
    auto* brain = dynamic_cast<BaseAI*>(actor->attached.peek());
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->attached, actor->getHandle());
    EXPECT_TRUE(actor->hasBrain());
    EXPECT_NE(dynamic_cast<Inventory*>(actor->inventory.get().peek()), nullptr);
    // The factor is about 1/32768 and scales the draw to a fraction below 1. With the tick at 40,
    // a draw of 16384 gives about 0.5 and a first think near 41.5.
    const float r = static_cast<float>(reference.next()) * 0.000030518f;
    EXPECT_EQ(world->getRandom().seed, reference.seed) << "one draw";
    EXPECT_FLOAT_EQ(actor->nextEngineThink, 41.0f + r);
    EXPECT_GE(actor->nextEngineThink, 41.0f);
    EXPECT_LT(actor->nextEngineThink, 42.0f);
    EXPECT_EQ(actor->standHeight, 8);
    EXPECT_EQ(actor->posture, actornames::kStand);
    EXPECT_EQ(actor->killCounts.size(), static_cast<std::size_t>(GameData::kRaceCount));
    EXPECT_EQ(actor->rank, Tables::rankNames[0]);
    EXPECT_EQ(actor->randomSpeech, "None");
    EXPECT_EQ(actor->getRaceType(), "QEL");
    // Removing the actor takes its brain and inventory along.
    const EntityHandle brainHandle = brain->getHandle();
    // Both handles are read while the actor still exists; after the flush neither actor nor brain
    // may be dereferenced, but a stale handle can still be looked up.
    const EntityHandle holder = actor->inventory;
    actor->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(world->lookup(brainHandle), world->getNullEntity());
    EXPECT_EQ(world->lookup(holder), world->getNullEntity());
}

TEST_F(ActorLifecycleTest, startingSetsStanceCodesFromKnownPosturesOnly) {
    const struct {
        const char* posture;
        std::int32_t stance;
    } cases[] = {{"Stand", 0}, {"Crouch", 1}, {"Prone", 2}, {"Kneel", 7}};
    for (const auto& c : cases) {
        Actor* actor = living();
        actor->startPosture = String(c.posture);
        // Starting both codes at 7 makes a write visible for the first three postures. Kneel has
        // no stance code of its own, so the 7 survives although the posture itself is taken.
        actor->wantedStance = actor->selectedStance = 7;
        actor->start();
        EXPECT_EQ(actor->posture, c.posture);
        EXPECT_EQ(actor->wantedStance, c.stance) << c.posture;
        EXPECT_EQ(actor->selectedStance, c.stance) << c.posture;
    }
}

TEST_F(ActorLifecycleTest, startingRebuildsTheBodyFromSexRaceAndArmourShapedToTheStartPosture) {
    writeSprite("sprites/placed.spr", {{"default", {0}}});
    const struct {
        const char* name;
        const char* race;
        bool drawn;
        bool savedGame;
        bool editor;
        bool rebuilt;
        bool resumedGame = false;
    } cases[] = {{"a new game", "Human", true, false, false, true},
                 {"a saved game keeps its body", "Human", true, true, false, false},
                 {"the level editor saves the character as placed", "Human", true, false, true, false},
                 {"no body drawn for the race: the placed one stays, quietly", "Villager", false, false, false, false},
                 {"a character made later in a resumed game starts as new", "Human", true, false, false, true, true}};
    // A rebuild needs a drawn body, a closed editor and start() rather than startRestored(). The
    // last row differs from the first only in saveGameMode and is rebuilt as well, so it is the
    // call made, not the flag, that marks an actor as restored.
    for (const auto& c : cases) {
        Actor* actor = living();
        actor->itemType = String(c.race);
        const String body = actor->bodySpritePath();
        ASSERT_FALSE(body.empty());
        // For a race without a drawn body the file is left unwritten, which leads start() to keep
        // the placed sprite.
        if (c.drawn) writeSprite(body.c_str(), {{"default", {0}}});
        ASSERT_TRUE(actor->setSprite(String("sprites/placed.spr")));
        actor->startPosture = String("Crouch");
        actor->posture = String("Crouch");
        world->editorOpen = c.editor ? 1 : 0;
        // A game loaded from a save stays one until the next save or reset.
        saveGameMode = c.resumedGame;
        // Has to exist before the start call to catch its warnings. The loop further down rejects
        // just two message texts; other warnings do not fail the case.
        const testsupport::WarningCapture warnings;
        if (c.savedGame) {
            actor->startRestored();
        } else {
            actor->start();
        }
        saveGameMode = false;
        world->editorOpen = 0;
        EXPECT_EQ(actor->spritePath, c.rebuilt ? body : String("sprites/placed.spr")) << c.name;
        for (const std::string& line : warnings.lines()) {
            EXPECT_EQ(line.find("not set by race"), std::string::npos) << c.name << ": " << line;
            EXPECT_EQ(line.find("does not exist"), std::string::npos) << c.name << ": " << line;
        }
        if (c.rebuilt) {
            // The height comes from the crouching size, which shows that the new body is shaped to
            // startPosture and not left standing.
            EXPECT_EQ(actor->farCorner.y - actor->position.y, actor->getCrouchSize().y) << c.name;
        }
    }
}

TEST_F(ActorLifecycleTest, aRemovedDriverHandsTheWheelToTheNextOccupantAndARemovedGunnerLeavesTheGun) {
    Vehicle* car = Vehicle::createRegistered();
    Actor* driver = living();
    Actor* gunner = living();
    Actor* passenger = living();
    car->setDriver(driver->getHandle());
    car->setGunner(gunner->getHandle());
    ASSERT_GE(car->addPassenger(passenger->getHandle()), 0);
    // With the driver gone, the passenger's piloting skill of 80 decides who drives.
    passenger->sheet.current.skills[Skills::Pilot] = 80;
    ASSERT_TRUE(car->isDriver(driver->getHandle()));

    driver->remove();
    EXPECT_TRUE(car->isDriver(passenger->getHandle())) << "the best pilot left takes the wheel";
    EXPECT_EQ(passenger->vehicle, car->getHandle());
    // The new driver must leave the passenger seats, or one actor would hold two places in the
    // car.
    EXPECT_EQ(std::count(std::begin(car->seats), std::end(car->seats), passenger->getHandle()), 0)
        << "out of the passenger seat";

    // The driver stays where he is and nobody is moved to the gun, unlike the wheel, which was
    // passed on.
    gunner->remove();
    EXPECT_TRUE(car->gunner.isNull());
    EXPECT_TRUE(car->isDriver(passenger->getHandle()));
    world->flushDeletedEntities();
}

TEST_F(ActorLifecycleTest, aDeadActorStartsAsACorpseOneCellHigh) {
    // Two separate routes to a corpse: no hit points without the flag, and the flag despite 10 hit
    // points. Both must end in the same state, with hit points 0 and makeDead 1.
    const struct {
        const char* name;
        bool makeDead;
        std::int32_t hitPoints;
    } cases[] = {{"no hit points", false, 0}, {"Make Dead", true, 10}};
    for (const auto& c : cases) {
        Actor* actor = Actor::createRegistered();
        actor->status.hitPoints = c.hitPoints;
        actor->makeDead = c.makeDead ? 1 : 0;
        actor->startPosture = String("Crouch");
        actor->start();
        EXPECT_FALSE(actor->isAlive()) << c.name;
        EXPECT_EQ(actor->status.hitPoints, 0) << c.name;
        // The death sequence played through: the stored action is the death variant.
        EXPECT_EQ(actor->posture, actornames::kDeath) << c.name;
        EXPECT_EQ(actor->currentAction, String()) << c.name;
        EXPECT_EQ(actor->sequenceDone, 1) << c.name;
        EXPECT_EQ(actor->makeDead, 1) << c.name;
        // Only the height shrinks to one cell; the width stays at two.
        EXPECT_EQ(actor->farCorner.y - actor->position.y, 1) << c.name;
        EXPECT_EQ(actor->farCorner.x - actor->position.x, 2) << c.name;
        // A quarter unit is one cell, half of the two-cell width, so the drawing moves by one cell
        // in x and in z.
        EXPECT_EQ(actor->drawingOffset, Vector3(-0.25f, 0.0f, -0.25f)) << c.name;
    }
}

TEST_F(ActorLifecycleTest, makeDeadTravelsInAnEntityFileAndGivesACorpse) {
    Actor* actor = living();
    actor->makeDead = 1;
    // The actor is written without having been started. A failed ASSERT in here leaves just the
    // lambda, and the test goes on with the bytes written so far.
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, actor->getHandle())); });
    BIStream in = over(bytes);
    // The source was never turned into a corpse, so the death seen below comes from reading the
    // file back, which must act on the stored flag.
    auto* back = dynamic_cast<Actor*>(readEntityFile(in, String(), false, -1).peek());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->makeDead, 1);
    EXPECT_FALSE(back->isAlive());
    EXPECT_EQ(back->posture, actornames::kDeath);
    EXPECT_EQ(back->farCorner.y - back->position.y, 1);
}

TEST_F(ActorLifecycleTest, aLoadedActorClearsASavedSituationalStateWhenItEnds) {
    Actor* actor = living();
    // The states are saved as flags in the base record, and startRestored() has to turn them back
    // into situationFlags bits, here 1 and 16, together 17.
    actor->sheet.base.optionalTraits.flags[OTraits::AdrenalineState] = 1;
    actor->sheet.base.optionalTraits.flags[OTraits::NightState] = 1;
    actor->startRestored();
    EXPECT_EQ(actor->situationFlags, 1 | 16);
    // No perk or trait keeps either state: both leave the base record.
    actor->updateSituationalStates();
    EXPECT_EQ(actor->situationFlags, 0);
    // The base flags must clear along with the bits; left at 1, they would bring the ended state
    // back on the next restore.
    EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::AdrenalineState], 0);
    EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::NightState], 0);
}

TEST_F(ActorLifecycleTest, aLoadedSaveKeepsPostureSpriteAndEquipment) {
    Actor* actor = living();
    Entity* held = makeItem();
    Entity* waiting = makeItem();
    actor->posture = String("Prone");
    actor->startPosture = String("Stand");
    actor->currentAction = String("Fidget");
    actor->spritePath = String("chars/saved");
    // Slot 0 holds one item while its override names another, so the result shows whether the
    // override was applied. A restore must ignore it, since the saved slot is what the actor
    // really had.
    actor->equipment.edit()[0] = held->getHandle();
    actor->equipmentOverride[0] = waiting->getHandle();
    actor->equipmentOverrideSet[0] = true;
    actor->startRestored();
    EXPECT_EQ(actor->posture, "Prone");
    EXPECT_EQ(actor->currentAction, "Fidget");
    EXPECT_EQ(actor->spritePath, "chars/saved");
    EXPECT_EQ(actor->equipment[0], held->getHandle());

    // The same override on an actor that goes through start() instead, where it has to replace the
    // item in slot 0.
    Actor* fresh = living();
    fresh->equipment.edit()[0] = makeItem()->getHandle();
    fresh->equipmentOverride[0] = waiting->getHandle();
    fresh->equipmentOverrideSet[0] = true;
    // Made without the item type, so this entity is not an item. start() leaves its handle in slot
    // 1 but removes the entity, which is why the lookup finds the null entity only after the
    // flush.
    const EntityHandle scenery = Recorder::make()->getHandle();
    fresh->equipment.edit()[1] = scenery;
    fresh->start();
    EXPECT_EQ(fresh->equipment[0], waiting->getHandle()) << "a mission start takes the template item";
    EXPECT_EQ(fresh->equipment[1], scenery) << "the handle stays";
    world->flushDeletedEntities();
    EXPECT_EQ(world->lookup(fresh->equipment[1]), world->getNullEntity()) << "an item that is no item goes";
}

TEST_F(ActorLifecycleTest, aHumanPlayersMemberSwapsItsBrainForASentryAndStays) {
    world->resizePlayers(2);
    world->players[1].controlType = Player::Human;
    Actor* actor = living();
    actor->playerIndex = 1;
    // The actor is tied to the player from both sides, by its playerIndex and by the squad list.
    world->players[1].squad.push_back(actor->getHandle());
    const EntityHandle member = actor->getHandle();
    // Read before the player starts, because the swap overwrites the link and the old brain could
    // not be looked up afterwards.
    const EntityHandle oldBrain = actor->attached;
    world->players[1].start();
    world->flushDeletedEntities();
    // Actor and brain refer to each other, so removing the brain could take its owner along. The
    // check must stop the test here, since the lines below read through the actor pointer.
    ASSERT_EQ(member.peek(), actor) << "replacing the brain leaves the member";
    EXPECT_EQ(world->lookup(oldBrain), world->getNullEntity());
    Entity* sentry = actor->attached.peek();
    ASSERT_NE(sentry, nullptr);
    EXPECT_TRUE(sentry->isSentryAI());
    // The link has to be restored in both directions: the actor names the sentry and the sentry
    // names the actor.
    EXPECT_EQ(sentry->attached, member);
}

TEST_F(ActorLifecycleTest, rollAgainstTakesOneDrawFromAMarginOfAtMostNinetyFive) {
    // The margin is a minus b, capped at 95, so 200 against 10 gives 95 and not 190. With a draw
    // from 0 to 99, even that can end at -4. In the last row the true difference does not fit in
    // 32 bits and has to stop at INT32_MIN instead of wrapping round to a positive margin.
    const struct {
        std::int32_t a;
        std::int32_t b;
        std::int64_t margin;
    } cases[] = {{60, 20, 40}, {200, 10, 95}, {5, 50, -45}, {INT32_MIN, INT32_MAX, INT32_MIN}};
    Actor* actor = living();
    for (const auto& c : cases) {
        Random reference = world->getRandom();
        const std::int64_t r = reference.next() % 100;
        // Worked out in 64 bits and clamped again, because taking the draw from INT32_MIN would
        // overflow. For 60 against 20, a draw of 30 gives 10.
        EXPECT_EQ(actor->rollAgainst(c.a, c.b), std::max<std::int64_t>(c.margin - r, INT32_MIN)) << c.a;
        EXPECT_EQ(world->getRandom().seed, reference.seed) << "one draw";
    }
}

TEST_F(ActorLifecycleTest, appearanceTestsSearchTheSpriteName) {
    // The search respects case: the lower-case brainjar in the last row does not count.
    const struct {
        const char* sprite;
        bool brainJar;
        bool tzd;
    } cases[] = {{"chars/BrainJar01.spr", true, false},
                 {"chars/TZD_walker.spr", false, true},
                 {"chars/brainjar.spr", false, false}};
    for (const auto& c : cases) {
        Actor* actor = living();
        actor->spritePath = String(c.sprite);
        EXPECT_EQ(actor->isBrainJar(), c.brainJar) << c.sprite;
        EXPECT_EQ(actor->isTzd(), c.tzd) << c.sprite;
    }
}

TEST_F(ActorLifecycleTest, theBrainJarAnswerFollowsEveryChangeOfTheSpritePath) {
    Actor* actor = living();
    Actor* other = living();
    other->spritePath = String("chars/BrainJar02.spr");
    // Each edit in turn, asked after each; the plain search of the text is the reference.
    const std::vector<std::function<void(String&)>> edits = {
        [](String& path) { path = String("chars/BrainJar01.spr"); },
        [](String& path) { path[6] = 'b'; },
        [](String& path) { path[6] = 'B'; },
        [](String& path) { path.erase(6, 8); },
        [](String& path) { path.insert(6, String("BrainJar")); },
        [](String& path) { path.replaceAll(String("BrainJar"), String("Walker")); },
        [](String& path) { path.append(String("BrainJar")); },
        [](String& path) { path.resize(3, 'x'); },
        [](String& path) { path.toLower(); },
        [](String& path) { path = String(); },
        [&](String& path) { path = other->spritePath; },
        [&](String& path) {
            // Changes the source after its text was assigned to path, then assigns it again. The
            // answer must turn false with the new text chars/XrainJar02.spr.
            other->spritePath[6] = 'X';
            path = other->spritePath;
        },
        [](String& path) { path.toUpper(); },
    };
    // The order of the edits matters, as each works on the text left by the one before. Index 6 is
    // the first letter after "chars/", so writing 'b' there breaks the match and 'B' brings it
    // back.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i](actor->spritePath);
        const String& path = actor->spritePath;
        EXPECT_EQ(actor->isBrainJar(), path.findText("BrainJar") >= 0) << i << " " << path.c_str();
        // The same edit runs again straight after the question was answered, so an answer kept
        // from before would show. Some edits change the text a second time: another insert leaves
        // BrainJar in it twice.
        edits[i](actor->spritePath);
        EXPECT_EQ(actor->isBrainJar(), path.findText("BrainJar") >= 0) << i << " again " << path.c_str();
    }
}

TEST_F(ActorLifecycleTest, collectAttachedListsOnlyLiveOwnedEntitiesOnce) {
    Actor* actor = living();
    Entity* item = makeItem();
    Entity* gone = makeItem();
    Entity* effect = makeItem();
    // One item sits in a slot and in that slot's override, yet must be listed once. The removed
    // item appears in a slot and among the effects, next to a null handle, and all of these must
    // be skipped.
    actor->equipment.edit()[0] = item->getHandle();
    actor->equipmentOverride[0] = item->getHandle();
    actor->equipment.edit()[1] = gone->getHandle();
    actor->effectLinks = {effect->getHandle(), EntityHandle(), gone->getHandle()};
    const EntityHandle stale = gone->getHandle();
    gone->remove();
    world->flushDeletedEntities();
    EntityHandleList list;
    actor->collectAttached(list);
    // The order is part of the check: brain, inventory, equipment, then effects.
    EXPECT_EQ(list, (EntityHandleList{actor->attached, actor->inventory, item->getHandle(), effect->getHandle()}));
    for (EntityHandle h : list) {
        EXPECT_NE(h.index, 0);
        EXPECT_NE(h, stale);
    }
}

TEST_F(ActorLifecycleTest, anInventoryAddsAndRemovesWholeItemsAndDestroysItsContents) {
    Actor* actor = living();
    auto* holder = dynamic_cast<Inventory*>(actor->inventory.get().peek());
    ASSERT_NE(holder, nullptr);
    Entity* a = makeItem();
    Entity* b = makeItem();
    // A count of 0 is refused and leaves the item outside, so the next line can still add it.
    EXPECT_EQ(actor->addToInventory(a->getHandle(), 0, 0).reason, "badCount");
    EXPECT_EQ(actor->addToInventory(a->getHandle(), 1, 0).code, 0);
    EXPECT_EQ(actor->addToInventory(a->getHandle(), 1, 0).code, 4) << "held once";
    EXPECT_EQ(actor->addToInventory(actor->inventory, 1, 0).code, 4) << "not itself";
    EXPECT_EQ(actor->addToInventory(b->getHandle(), 1, 0).code, 0);
    EXPECT_EQ(actor->getInventory(false), (EntityHandleList{b->getHandle(), a->getHandle()})) << "newest first";
    EXPECT_EQ(actor->removeFromInventory(a->getHandle(), 1, 0).code, 0);
    // Code 4 also answers the removal of something not held, here because the line before already
    // took the item out.
    EXPECT_EQ(actor->removeFromInventory(a->getHandle(), 1, 0).code, 4);
    EXPECT_EQ(actor->getInventory(false), EntityHandleList{b->getHandle()});
    const EntityHandle kept = a->getHandle();
    const EntityHandle held = b->getHandle();
    // Destroys what the inventory still holds, which is b alone. The first item was taken out
    // earlier and must survive the flush.
    actor->releaseChildren();
    world->flushDeletedEntities();
    EXPECT_TRUE(holder->items.empty());
    EXPECT_EQ(world->lookup(held), world->getNullEntity());
    EXPECT_NE(world->lookup(kept), world->getNullEntity()) << "a removed item is no longer the inventory's";
}

TEST_F(ActorLifecycleTest, inTheLevelEditorAnActorStartsAsItWasPlaced) {
    Entity* placedItem = makeItem();
    Entity* overrideItem = makeItem();
    // Builds the same placement twice, so the editor flag is the one difference between the edited
    // and the played actor.
    const auto placedActor = [&] {
        Actor* actor = living();
        actor->level = 5;
        actor->startBurrowed = 1;
        actor->equipment.edit()[0] = placedItem->getHandle();
        actor->equipmentOverride[0] = overrideItem->getHandle();
        actor->equipmentOverrideSet[0] = true;
        return actor;
    };
    // Must be set before start() runs. With the editor open, level, burrow flag and equipment stay
    // as placed, so saving the level writes back what the designer set.
    world->editorOpen = 1;
    Actor* edited = placedActor();
    edited->start();
    EXPECT_EQ(edited->sheet.base.traits[Traits::Experience], 0) << "the level is not spent on experience";
    EXPECT_EQ(edited->level, 5);
    EXPECT_EQ(edited->startBurrowed, 1) << "saved back as placed";
    EXPECT_EQ(edited->equipment[0], placedItem->getHandle()) << "the override stays an override";

    world->editorOpen = 0;
    Actor* played = placedActor();
    played->start();
    // In play, start() uses the placed values up: level 5 becomes experience, the burrow flag
    // drops to 0 and the override takes over slot 0.
    EXPECT_GT(played->sheet.base.traits[Traits::Experience], 0);
    EXPECT_EQ(played->startBurrowed, 0);
    EXPECT_EQ(played->equipment[0], overrideItem->getHandle());
}

}  // namespace
