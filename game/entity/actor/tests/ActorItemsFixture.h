/*
 * Gives tests an item and an actor whose answers come from public fields a test writes directly,
 * and a fixture that sets them in a world. Both are created registered, so they carry handles, and
 * the item's hooks append to a log of its own that shows the order of calls. Set-up registers the
 * item class and diverts the actor's reporter into one static list, emptied before each test;
 * tear-down puts the former reporter back before the base fixture closes. Placing helpers keep
 * world position, cell position and far corner in step, at four cells to the unit.
 */
#pragma once
// Test doubles for the actor's item tests: an item that answers the Entity
// item queries from plain fields and counts its hooks, a trap, and an actor
// whose limbs the test cripples.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/WeaponMode.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"

namespace itemtest {

class TestItem : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new TestItem(), *this, registered); }
        String getClassName() override { return String("TestItem"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // One static object serves the whole process, so the address registered in SetUp is the one
    // getClassType returns.
    static Type& type() {
        static Type t;
        return t;
    }
    static TestItem* make(std::int32_t count = 1, std::int32_t kind = 0) {
        auto* item = static_cast<TestItem*>(type().create(true));
        item->count = count;
        item->kind = kind;
        return item;
    }
    ClassType& getClassType() override { return type(); }
    /// Copies (duplicate) keep the kind and the expendable flag.
    void describeFields(EntityStream& stream) override {
        // The base fields go first. Of the fields declared in TestItem only the next two pass
        // through the stream, so count, weight and the other flags do not travel this way.
        Entity::describeFields(stream);
        stream.transferInt("TestKind", kind, 0, 0, 0);
        stream.transferBool("TestExpendable", expendable, false, 0, 0);
    }

    bool isCollectable() override { return true; }
    bool isWeapon() override { return weapon; }
    bool isTrap() override { return trap; }
    bool isExpendable() override { return expendable; }
    bool isTransferable() override { return transferable; }
    bool isUsable() override { return usable; }
    bool canBeUsedBy(EntityHandle, EntityHandle) override { return usable; }
    bool canBeRemoved() override { return removable; }
    void setCanBeRemoved(bool value) override { removable = value; }
    void setBeenApplied(bool value) override { applied = value; }
    std::int32_t getCount() override { return count; }
    void setCount(std::int32_t value) override { count = value; }
    // The weight field is per unit: 0.5 with a count of 4 gives 2.0.
    float getWeight() override { return weight * static_cast<float>(count); }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    // Meeting the need exactly is enough. The user must resolve to a live entity, since its
    // attributes are read directly.
    bool meetsRequirements(EntityHandle user) override {
        return user.resolve()->getAttributes().stats[Stats::Strength] >= strengthNeeded;
    }
    // The cast yields null for an entity of another class. Kind 0 refuses even another item of
    // kind 0.
    bool canMergeWith(EntityHandle other) override {
        auto* like = dynamic_cast<TestItem*>(other.resolve());
        return like != nullptr && kind != 0 && like->kind == kind;
    }
    // Moves at most what the other stack holds: count 3 taking 4 from a stack of 5 ends as 7 and
    // 1, and wanting 9 drains it to 0 and removes it. The handle test comes first because an item
    // matches its own kind.
    bool mergeStack(EntityHandle other, std::int32_t wanted) override {
        if (other == ownHandle || wanted <= 0 || !canMergeWith(other)) return false;
        auto* like = dynamic_cast<TestItem*>(other.resolve());
        const std::int32_t moved = wanted < like->count ? wanted : like->count;
        count += moved;
        like->count -= moved;
        if (like->count < 1) like->remove();
        return true;
    }
    // One unit must stay behind, so asking for the full count gives a null handle. Splitting 2
    // from 5 leaves 3 here; the new item takes kind and weight, while its flags start at their
    // defaults.
    EntityHandle splitStack(std::int32_t units) override {
        if (units <= 0 || units >= count) return EntityHandle();
        TestItem* part = make(units, kind);
        part->weight = weight;
        count -= units;
        return part->getHandle();
    }
    void onEquipped(EntityHandle, std::int32_t slot) override { hooks.push_back("equip " + std::to_string(slot)); }
    void onUnequipped(EntityHandle) override { hooks.push_back("unequip"); }
    void onPickedUp(EntityHandle) override { hooks.push_back("pickedUp"); }
    void onDropped(EntityHandle) override { hooks.push_back("dropped"); }
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override {
        // The counter covers all calls, whereas user and option keep just the latest.
        ++uses;
        lastUser = user;
        lastOption = option;
        ActionResult result;
        result.code = 0;
        result.subject = ownHandle;
        return result;
    }
    /// A trap's roll: the answer set by the test; a failure sets it off.
    bool detectTrap(EntityHandle) override {
        // Adds to the same counter as detonate() without calling it, so one failed roll counts
        // once.
        if (!detects) ++detonations;
        return detects;
    }
    void detonate() override { ++detonations; }
    void applyConsumableEffect() override { ++effectsEnded; }

    std::int32_t count = 1;
    /// Items of one kind other than 0 merge.
    std::int32_t kind = 0;
    float weight = 0.0f;
    std::int32_t strengthNeeded = 0;
    bool weapon = false;
    bool trap = false;
    bool expendable = false;
    bool transferable = true;
    bool usable = true;
    bool removable = true;
    bool applied = true;
    bool detects = true;
    WeaponMode mode;
    std::vector<std::string> hooks;
    int uses = 0;
    EntityHandle lastUser;
    std::int32_t lastOption = 0;
    int detonations = 0;
    int effectsEnded = 0;
};

/// An actor whose crippled limbs and idleness the test sets.
class LimbActor : public Actor {
public:
    // The object is a LimbActor under Actor's own class type. Ten hit points make it a living
    // actor.
    static LimbActor* make() {
        auto* actor = Entity::createOfClass<LimbActor>(Actor::classType(), true);
        actor->createChildren();
        actor->status.hitPoints = 10;
        return actor;
    }
    // The bool argument is ignored here and in the three queries below.
    bool isLeftArmCrippled(bool) override { return leftArm; }
    bool isRightArmCrippled(bool) override { return rightArm; }
    bool isLeftLegCrippled(bool) override { return leftLeg; }
    bool isRightLegCrippled(bool) override { return rightLeg; }
    bool isIdle() override { return idle; }
    bool lineOfSightTo(EntityHandle) override { return sees; }
    bool leftArm = false;
    bool rightArm = false;
    bool leftLeg = false;
    bool rightLeg = false;
    bool idle = true;
    bool sees = true;
};

/// Collects the encumbrance keys the actor reports.
inline std::vector<std::string>& reportedKeys() {
    // The reporter is a plain function pointer and cannot capture the fixture, so its lambda
    // reaches the keys through this static.
    static std::vector<std::string> keys;
    return keys;
}

class ActorItemsTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        // A negative index means not yet registered; the check keeps a second test from
        // registering the class again.
        if (findEntityClassIndex(String("TestItem")) < 0) registerEntityClass(&TestItem::type());
        reportedKeys().clear();
        previousReporter_ = Actor::reasonReporter;
        Actor::reasonReporter = [](EntityHandle, const String& key) { reportedKeys().push_back(key.c_str()); };
    }
    void TearDown() override {
        Actor::reasonReporter = previousReporter_;
        persisttest::PersistTest::TearDown();
    }
    /// Lays the item on the map at the position.
    static void lay(Entity* item, const Vector3& at) {
        item->setWorldPosition(at);
        // The cast truncates toward zero: 2.6 becomes cell 10, and -0.3 becomes -1.
        item->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                  static_cast<std::int32_t>(at.z * 4.0f));
        item->farCorner = item->position + Integer3(1, 1, 1);
        // Comes last, once position and far corner describe the item's single cell.
        item->updateMapCells();
    }
    // The box is 2 by 8 by 2 cells. Unlike lay, this makes no updateMapCells call.
    static void place(Actor* actor, const Vector3& at) {
        actor->setWorldPosition(at);
        actor->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                   static_cast<std::int32_t>(at.z * 4.0f));
        actor->farCorner = actor->position + Integer3(2, 8, 2);
    }

private:
    void (*previousReporter_)(EntityHandle, const String&) = nullptr;
};

}  // namespace itemtest
