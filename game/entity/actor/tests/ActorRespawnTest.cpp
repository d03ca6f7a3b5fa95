#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/file/StringFile.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;

constexpr std::int64_t kRespawnAt = 5000;

/// A file holding these bytes, as a respawn copy would.
Ref<File> fileOf(const std::string& bytes) {
    Ref<StringFile> file = makeRef<StringFile>();
    // Left at its end: the respawn rewinds it.
    file->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return file;
}

class ActorRespawnTest : public persisttest::PersistTest {
protected:
    /// A living, started member of the human player 1, on the map at the position.
    Actor* member(const Vector3& at, const char* tag = "") {
        Actor* actor = Actor::createRegistered();
        actor->status.hitPoints = 10;
        actor->playerIndex = 1;
        actor->setWorldPosition(at);
        actor->tagName = String(tag);
        actor->start();
        actor->updateMapCells();
        EXPECT_NE(actor->map, nullptr);
        world->players[1].squad.push_back(actor->getHandle());
        return actor;
    }
    /// The actor's entity file, written while it lives.
    static std::string copyBytes(Actor& actor) {
        return persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, actor.getHandle())); });
    }
    /// Gives the actor a copy of itself, then lets it die with its respawn time passed.
    static void dieWithCopy(Actor& actor) {
        actor.setRespawnCopy(fileOf(copyBytes(actor)));
        actor.status.hitPoints = 0;
        actor.respawnTime = kRespawnAt;
        theWorld->gameClock = kRespawnAt + 1;
    }
    /// Runs the actor's think through the World's update path.
    static void thinkNow(Actor& actor) {
        actor.nextEngineThink = theWorld->nextTickTime;
        actor.update();
    }
    SpawnPoint* spawnPoint(const Vector3& at) {
        SpawnPoint* point = SpawnPoint::createRegistered();
        point->setWorldPosition(at);
        point->type = String("Generic");
        point->updateMapCells();
        world->collectSpawnPoints();
        return point;
    }
    std::vector<EntityHandle> squad() {
        const SquadList& list = world->players[1].squad;
        return {list.begin(), list.end()};
    }
    /// Every live actor of the table.
    std::vector<Actor*> actors() {
        std::vector<Actor*> out;
        for (const EntityTableSlot& slot : world->table()) {
            auto* actor = dynamic_cast<Actor*>(slot.entity);
            if (actor != nullptr && !actor->deleted) out.push_back(actor);
        }
        return out;
    }
};

TEST_F(ActorRespawnTest, aDeadMemberPastItsTimeComesBackFromItsCopyAndTheOldOneLeaves) {
    member(Vector3(60.0f, 0.0f, 60.0f));
    Actor* actor = member(Vector3(40.0f, 0.0f, 40.0f), "hero");
    member(Vector3(80.0f, 0.0f, 80.0f));
    SpawnPoint* point = spawnPoint(Vector3(100.0f, 0.0f, 100.0f));
    const EntityHandle old = actor->getHandle();
    const EntityHandle oldBrain = actor->attached;
    const EntityHandle oldInventory = actor->inventory;
    dieWithCopy(*actor);
    File* copy = actor->respawnCopy.get();
    const std::vector<EntityHandle> before = squad();
    Random reference = world->getRandom();
    // Shown on screen: whether the map shows it does not hold its removal back.
    actor->mapFlags = static_cast<std::uint8_t>(actor->mapFlags | MapObject::kVisible);

    thinkNow(*actor);

    const std::vector<EntityHandle> after = squad();
    ASSERT_EQ(after.size(), before.size());
    const EntityHandle fresh = after[1];
    auto* successor = dynamic_cast<Actor*>(fresh.peek());
    ASSERT_NE(successor, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(std::find(after.begin(), after.end(), old), after.end());

    // A sentry in place of the copy's own brain, linked both ways.
    auto* sentry = dynamic_cast<SentryAI*>(successor->attached.peek());
    ASSERT_NE(sentry, nullptr);
    EXPECT_EQ(sentry->attached, fresh);
    for (Actor* other : actors()) {
        if (other == successor) continue;
        EXPECT_NE(other->attached.peek(), sentry);
    }

    // The copy moves to the new actor, which is alive, placed at the spawn point in the old one's place.
    EXPECT_EQ(successor->respawnCopy.get(), copy);
    EXPECT_EQ(actor->respawnCopy.get(), nullptr);
    EXPECT_EQ(actor->respawnTime, -1);
    EXPECT_EQ(successor->respawnTime, -1);
    EXPECT_TRUE(successor->isAlive());
    EXPECT_EQ(point->spawnCounter, 1);
    EXPECT_EQ(successor->playerIndex, 1);
    EXPECT_EQ(successor->getSquadPosition(), 2) << "the second place of the squad list";
    EXPECT_LT((successor->worldPosition() - point->worldPosition()).lengthSquared(), 25.0f);
    EXPECT_GT(successor->nextEngineThink, world->nextTickTime);

    // Draws: the new brain's perception time, rolled after each of its two
    // transfers, the sentry's first think, the new actor's first think, then
    // its think when given to the player.
    for (int i = 0; i < 5; ++i) reference.next();
    EXPECT_EQ(world->getRandom().seed, reference.seed);

    // The old actor is off the map and goes at the end of the update that
    // replaced it, shown or not, its brain and inventory with it.
    EXPECT_EQ(actor->map, nullptr);
    EXPECT_TRUE(actor->footprint.isZero());
    EXPECT_TRUE(actor->doFadeDest);
    EXPECT_TRUE(actor->deleted);
    world->flushDeletedEntities();
    for (EntityHandle gone : {old, oldBrain, oldInventory}) EXPECT_EQ(world->lookup(gone), world->getNullEntity());
    EXPECT_EQ(fresh.peek(), successor);
    EXPECT_EQ(successor->attached.peek(), sentry);

    // The tag now names the new actor only.
    EntityHandleList tagged;
    world->tagIndex.findAll(String("hero"), tagged);
    tagged.erase(std::remove_if(tagged.begin(), tagged.end(),
                                [&](EntityHandle h) { return world->lookup(h) == world->getNullEntity(); }),
                 tagged.end());
    EXPECT_EQ(tagged, EntityHandleList{fresh});
}

TEST_F(ActorRespawnTest, theNewActorTakesOverTheOldOnesEquipmentAndInventory) {
    Actor* actor = member(Vector3(40.0f, 0.0f, 40.0f));
    spawnPoint(Vector3(100.0f, 0.0f, 100.0f));
    Entity* rifle = Recorder::make(Recorder::itemType());
    Entity* ration = Recorder::make(Recorder::itemType());
    ASSERT_EQ(actor->equipItem(rifle->getHandle(), 0, 0).code, 0);
    dieWithCopy(*actor);
    // Picked up after the copy was made: only the old actor holds it.
    ASSERT_EQ(actor->addToInventory(ration->getHandle(), 1, 1).code, 0);
    thinkNow(*actor);
    const std::vector<EntityHandle> members = squad();
    ASSERT_EQ(members.size(), 1u);
    auto* successor = dynamic_cast<Actor*>(members[0].peek());
    ASSERT_NE(successor, nullptr);
    ASSERT_NE(successor, actor);
    EXPECT_EQ(successor->equipment[0], rifle->getHandle()) << "the old actor's own item, not the copy's";
    EXPECT_TRUE(successor->inventoryHas(ration->getHandle()));
    EXPECT_TRUE(actor->equipment[0].isNull());
    EXPECT_TRUE(actor->getInventory(false).empty());
}

TEST_F(ActorRespawnTest, withoutASpawnPointTheNewActorStaysWhereTheCopyStood) {
    Actor* actor = member(Vector3(40.0f, 0.0f, 40.0f));
    dieWithCopy(*actor);
    actor->setWorldPosition(Vector3(70.0f, 0.0f, 70.0f));
    Random reference = world->getRandom();
    thinkNow(*actor);
    auto* successor = dynamic_cast<Actor*>(squad().front().peek());
    ASSERT_NE(successor, nullptr);
    ASSERT_NE(successor, actor);
    EXPECT_EQ(successor->worldPosition(), Vector3(40.0f, 0.0f, 40.0f));
    EXPECT_TRUE(successor->attached.peek()->isSentryAI());
    EXPECT_TRUE(actor->doFadeDest);
    for (int i = 0; i < 4; ++i) reference.next();
    EXPECT_EQ(world->getRandom().seed, reference.seed)
        << "the new brain's two perception times, the sentry's and the actor's first thinks";
}

TEST_F(ActorRespawnTest, nothingHappensWithoutACopyBeforeTheTimeOrForTheLiving) {
    const struct {
        const char* name;
        bool copy;
        std::int32_t hitPoints;
        std::int64_t respawnTime;
        std::int64_t clock;
        bool held;  // the sprite is held, which schedules the next think within this one
        std::int64_t respawnTimeAfter;
        float thinkAfter;  // offset from the World's time; 0 none, -1 the sequence delay
    } cases[] = {
        {"no copy", false, 0, kRespawnAt, kRespawnAt + 1, false, kRespawnAt, 0.0f},
        {"time equal to the clock", true, 0, kRespawnAt, kRespawnAt, false, kRespawnAt, 1.0f},
        {"time later than the clock", true, 0, kRespawnAt, 10, false, kRespawnAt, 1.0f},
        {"time not reached, a think already set", true, 0, kRespawnAt, 10, true, kRespawnAt, -1.0f},
        {"no respawn time", true, 0, -1, kRespawnAt + 1, false, -1, 0.0f},
        // The living go on thinking at their resting pace.
        {"alive", true, 10, kRespawnAt, kRespawnAt + 1, false, kRespawnAt, 0.25f},
    };
    for (const auto& c : cases) {
        Actor* actor = member(Vector3(40.0f, 0.0f, 40.0f));
        if (c.copy) actor->setRespawnCopy(fileOf(copyBytes(*actor)));
        File* copy = actor->respawnCopy.get();
        actor->status.hitPoints = c.hitPoints;
        // As death leaves a body: its death sequence has been played.
        if (c.hitPoints == 0) actor->posture = actornames::kDeath;
        actor->respawnTime = c.respawnTime;
        world->gameClock = c.clock;
        const std::vector<EntityHandle> before = squad();
        const std::size_t population = actors().size();
        const std::uint32_t seed = world->getRandom().seed;
        if (c.held) actor->actionHoldUntil = world->nextTickTime + 100.0f;
        thinkNow(*actor);
        EXPECT_EQ(squad(), before) << c.name;
        EXPECT_EQ(actors().size(), population) << c.name;
        EXPECT_EQ(world->getRandom().seed, seed) << c.name;
        EXPECT_EQ(actor->respawnCopy.get(), copy) << c.name;
        EXPECT_EQ(actor->respawnTime, c.respawnTimeAfter) << c.name;
        EXPECT_FALSE(actor->doFadeDest) << c.name;
        const float after = c.thinkAfter < 0.0f ? static_cast<float>(actor->sequenceDelay) * 0.001f : c.thinkAfter;
        const float expected = after > 0.0f ? world->nextTickTime + after : 0.0f;
        EXPECT_EQ(actor->nextEngineThink, expected) << c.name;
    }
}

TEST_F(ActorRespawnTest, aDamagedCopyIsReportedAndLeavesTheActorWhereItIs) {
    Recorder* other = Recorder::make();
    const std::string item =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, other->getHandle())); });
    other->remove();
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    } cases[] = {
        {"garbage", [](const std::string&) { return std::string("not an entity file at all"); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut short", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
        {"another class", [&](const std::string&) { return item; }},
    };
    for (const auto& c : cases) {
        Actor* actor = member(Vector3(40.0f, 0.0f, 40.0f));
        actor->setRespawnCopy(fileOf(c.damage(copyBytes(*actor))));
        actor->status.hitPoints = 0;
        actor->respawnTime = kRespawnAt;
        world->gameClock = kRespawnAt + 1;
        world->flushDeletedEntities();
        const std::vector<EntityHandle> before = squad();
        const std::int32_t population = world->countEntities();
        testsupport::WarningCapture warnings;
        thinkNow(*actor);
        world->flushDeletedEntities();
        EXPECT_TRUE(warnings.contains("respawn copy")) << c.name;
        EXPECT_EQ(squad(), before) << c.name;
        EXPECT_EQ(world->countEntities(), population) << c.name << ": nothing half-read stays";
        EXPECT_EQ(actor->respawnTime, -1) << c.name;
        EXPECT_FALSE(actor->doFadeDest) << c.name;
        EXPECT_NE(actor->map, nullptr) << c.name << ": still on the map";
        EXPECT_TRUE(actor->attached.peek()->isBaseAI()) << c.name;
    }
}

TEST_F(ActorRespawnTest, anActorWithoutAPlayerLeavesNoStrayCopyBehind) {
    Actor* actor = member(Vector3(40.0f, 0.0f, 40.0f));
    dieWithCopy(*actor);
    actor->playerIndex = 9;
    world->flushDeletedEntities();
    const std::int32_t population = world->countEntities();
    thinkNow(*actor);
    world->flushDeletedEntities();
    EXPECT_EQ(world->countEntities(), population);
    EXPECT_EQ(actors().size(), 1u);
    EXPECT_EQ(actor->respawnTime, -1);
    EXPECT_FALSE(actor->doFadeDest);
    EXPECT_NE(actor->map, nullptr);
    EXPECT_NE(actor->respawnCopy.get(), nullptr);
}

}  // namespace
