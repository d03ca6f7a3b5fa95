/*
 * Builds the world that combat tests start from and supplies doubles for actors, weapons and the
 * world's handler. CombatTest::SetUp extends the persistence fixture with two opposed players and
 * freshly filled game data; only then can makeActor and makeWeapon add entities. The doubles
 * answer the engine's virtual calls from public fields and store calls for later checks. TearDown
 * unhooks the handler before it deletes the entities, and resets the global game data so nothing
 * reaches the next test.
 */
#pragma once
// A small generated combat scenario: a World with a human player on team 1
// and a computer player (with its controller) on team 2, actors made for
// them, and a weapon entity whose answers a test sets.

#include <vector>

#include "game/core/GameData.h"
#include "game/core/WeaponMode.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "tests/support/WarningCapture.h"

namespace combattest {

/// An actor whose animation and item rules a test decides.
class TestActor : public Actor {
public:
    bool isIdle() override { return idle; }
    bool isClimbing() override { return climbing; }
    // Neither the item nor the slot is looked at: one field answers for all items.
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override { return allowed; }
    // The call is counted but stops nothing.
    void stopMoving(bool) override { ++stops; }

    bool idle = true;
    bool climbing = false;
    // The code has to be set after construction, so a lambda called on the spot builds the default
    // answer, in which 0 stands for success.
    ActionResult allowed = [] {
        ActionResult r;
        r.code = 0;
        return r;
    }();
    std::int32_t stops = 0;
};

/// A weapon whose ammunition and damage a test sets.
class TestWeapon : public Entity {
public:
    bool isWeapon() override { return true; }
    bool canFire() override { return true; }
    float getRange(EntityHandle) override { return 100.0f; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    std::int32_t getAmmoCount() override { return loaded; }
    String getAmmoType() override { return ammoType; }
    EntityHandle findAmmo(const EntityHandleList& items) override {
        // Returns the first item equal to fits. While fits is unset, a match could only be a null
        // handle, so the result still means that nothing was found.
        for (EntityHandle item : items) {
            if (item == fits) return item;
        }
        return EntityHandle();
    }
    ActionResult loadAmmo(EntityHandle ammo, EntityHandle) override {
        // Records the ammunition and reports success, but leaves loaded alone; a test that needs
        // rounds sets them itself.
        loads.push_back(ammo);
        ActionResult r;
        r.code = 0;
        return r;
    }
    std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
    std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
    bool consumeAmmo() override {
        // An empty weapon refuses, so the count cannot go below zero: with one round the first
        // call succeeds and the second fails.
        if (loaded <= 0) return false;
        --loaded;
        return true;
    }
    String getDamageBaseType() override { return damageType; }

    WeaponMode mode = [] {
        WeaponMode m;
        m.enabled = 1;
        return m;
    }();
    // Empty by default, so a test has to load the weapon before a shot can spend anything.
    std::int32_t loaded = 0;
    String ammoType{"Bullet"};
    String damageType{"normal"};
    EntityHandle fits;
    std::vector<EntityHandle> loads;
    std::int32_t minDamage = 0;
    std::int32_t maxDamage = 0;
};

/// Records the hurt squad members the World reports.
class HurtHandler : public WorldHandler {
public:
    struct Hurt {
        std::int32_t player;
        EntityHandle attacker;
        EntityHandle member;
    };
    void onMemberHurt(Player* player, EntityHandle attacker, EntityHandle member) override {
        // The player is kept by index, which can still be compared once the player object has
        // changed.
        hurts.push_back(Hurt{player->index, attacker, member});
    }
    std::vector<Hurt> hurts;
};

class CombatTest : public persisttest::PersistTest {
protected:
    static constexpr std::int32_t kHuman = 1;
    static constexpr std::int32_t kComputer = 2;

    void SetUp() override {
        PersistTest::SetUp();
        // Three entries make the indexes 1 and 2 valid; entry 0 is given no team here.
        world->resizePlayers(3);
        world->players[kHuman].info.team = 1;
        world->players[kHuman].setHuman();
        world->players[kComputer].info.team = 2;
        world->players[kComputer].setComputer();
        // A relation runs one way, from one player to another, so mutual hostility takes two
        // calls.
        world->setRelation(-5, kComputer, kHuman);
        world->setRelation(-5, kHuman, kComputer);
        world->gameSettings.friendlyFire = 1.0f;
        world->gameSettings.violenceLevel = 0;
        // The world is given the address of a member of this fixture, which is why TearDown has to
        // take it back.
        world->handler = &handler;
        // The game data is global, so it is emptied before the rows are added; otherwise the names
        // could pile up from test to test.
        gameData().resetForTests();
        for (const GameData::RaceRow& row : GameData::raceTable) {
            // A null name is stored as an empty string instead of being skipped, so each list
            // keeps the same indexes as the race table.
            gameData().raceNames.push_back(String(row.name != nullptr ? row.name : ""));
            gameData().traitTypes.push_back(String(row.traitType != nullptr ? row.traitType : ""));
            gameData().physicalTypes.push_back(String(row.physicalType != nullptr ? row.physicalType : ""));
        }
        gameData().events = {String("tookDamage")};
    }
    void TearDown() override {
        // Unhooked first, so that the deletions below report nothing to the handler.
        world->handler = nullptr;
        world->players[kComputer].clearController();
        for (const EntityTableSlot& slot : world->table()) {
            // The null entity belongs to the world and is left alone, as are entities already
            // marked as deleted.
            if (slot.entity != nullptr && slot.entity != world->getNullEntity() && !slot.entity->deleted) {
                EntityHandle h = slot.entity->getHandle();
                world->queueEntityDeletion(h);
            }
        }
        // The loop only queues the deletions; they are carried out here, after the walk over the
        // table has ended.
        world->flushDeletedEntities();
        gameData().resetForTests();
        PersistTest::TearDown();
    }

    /// A living actor of the player standing at the position (world units), filed in the map.
    TestActor* makeActor(std::int32_t player, const Vector3& at, std::int32_t hitPoints = 70) {
        auto* actor = Entity::createOfClass<TestActor>(Actor::classType(), true);
        actor->createChildren();
        // Actions are played only when the sprite has their sequence.
        giveSprite(*actor, "sprites/fighter.spr",
                   {{"StandWalk", {0, 1}},
                    {"StandAttack", {0, 1}},
                    {"StandRecoil", {0, 1}},
                    {"StandFallforward", {0, 1}},
                    {"StandFallback", {0, 1}},
                    {"Death", {0, 1}}});
        actor->playerIndex = player;
        actor->sheet.current.derived[Derived::MaxHitPoints] = 70;
        actor->status.hitPoints = hitPoints;
        actor->currentAction = "Walk";
        actor->setWorldPosition(at);
        actor->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        const Vector3 c = at + actor->drawingOffset;
        // World units become quarters, and the cast drops the fraction: x = 12.4 gives 12.15 after
        // the offset, then 48.6, stored as 48.
        actor->position = Integer3(static_cast<std::int32_t>(c.x * 4.0f), static_cast<std::int32_t>(c.y * 4.0f),
                                   static_cast<std::int32_t>(c.z * 4.0f));
        actor->farCorner = actor->position + Integer3(2, 8, 2);
        // Files the actor by the box just computed, so it has to follow both corners.
        actor->updateMapCells();
        if (player > 0) world->players[static_cast<std::size_t>(player)].addMember(actor->getHandle());
        return actor;
    }
    // The weapon belongs to nobody yet; the test puts its handle into an actor's equipment.
    TestWeapon* makeWeapon() { return Entity::createOfClass<TestWeapon>(Entity::classType(), true); }
    Controller* controllerOf(std::int32_t player) {
        // The result is null when the player has no controller of this type, so callers should
        // check it before use.
        return dynamic_cast<Controller*>(world->lookup(world->players[static_cast<std::size_t>(player)].controller));
    }
    /// A hit of the attacker on the target from the attacker's position.
    static CombatMessage hitOf(Actor* attacker, Actor* target, std::int32_t damage) {
        // The attacker may be null, which leaves a null handle and a zero origin. The target is
        // used without a check and must exist.
        CombatMessage m;
        m.attacker = attacker != nullptr ? attacker->getHandle() : EntityHandle();
        m.target = target->getHandle();
        m.origin = attacker != nullptr ? attacker->worldPosition() : Vector3();
        m.aimPoint = target->worldPosition();
        m.damage = damage;
        m.rounds = 1;
        return m;
    }

    HurtHandler handler;
    testsupport::WarningCapture warnings;
};

}  // namespace combattest
