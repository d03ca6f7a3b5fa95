#pragma once
// What the item tests share: a World with a data folder, characters that
// may wear anything (the equip rules are the actor's own business), and
// small item and target classes whose answers a test sets.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/math/Random.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Armour.h"
#include "game/entity/collectable/CaptureItem.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"

namespace itemtest {

/// An actor whose equip check answers what the test sets (code 0: allowed).
class Wearer : public Actor {
public:
    static Wearer* make() {
        auto* wearer = Entity::createOfClass<Wearer>(Actor::classType(), true);
        if (wearer != nullptr) {
            wearer->createChildren();
            wearer->status.hitPoints = 20;
        }
        return wearer;
    }
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override {
        ActionResult result;
        result.code = allowed ? 0 : 1;
        return result;
    }
    bool allowed = true;
};

/// An item whose category, activation and loaded rounds the test sets.
class ScriptedItem : public Collectable {
public:
    static ScriptedItem* make(const char* category = "other") {
        auto* item = Entity::createOfClass<ScriptedItem>(Collectable::classType(), true);
        if (item != nullptr) item->category = category;
        return item;
    }
    String getInventoryCategory() override { return String(category); }
    bool isArmed() override { return armed; }
    std::int32_t getAmmoCount() override { return rounds; }
    const char* category = "other";
    bool armed = false;
    std::int32_t rounds = 0;
};

/// A lockable object that records the use it was asked for.
class UseTarget : public Entity {
public:
    static UseTarget* make() { return Entity::createOfClass<UseTarget>(Entity::classType(), true); }
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override {
        lastUser = user;
        lastOption = option;
        ++uses;
        ActionResult result;
        result.code = 1;
        result.reason = "needKey";
        result.subject = ownHandle;
        return result;
    }
    EntityHandle lastUser;
    std::int32_t lastOption = -1;
    int uses = 0;
};

class ItemTest : public persisttest::PersistTest {
protected:
    void flush() { world->flushDeletedEntities(); }
    bool gone(EntityHandle handle) { return world->lookup(handle) == world->getNullEntity(); }
};

/// A seed of the World's generator whose next percentile roll is d and whose
/// critical draw after it is r.
inline std::uint32_t seedFor(int d, int r) {
    for (std::uint32_t seed = 1; seed < 10000000; ++seed) {
        Random random(seed);
        if (random.next() % 100 + 1 != d) continue;
        if (random.next() % 100 + 1 == r) return seed;
    }
    ADD_FAILURE() << "no seed for " << d << "/" << r;
    return 0;
}

}  // namespace itemtest
