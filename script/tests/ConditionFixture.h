#pragma once
// What the condition tests share: a World with two players (player 1 human),
// units whose quantities, script state and weapon mode the test sets, tags,
// exit grids, and a way to count the draws of the World's generator.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/math/Random.h"
#include "game/core/WeaponMode.h"
#include "game/world/Zone.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerProperty.h"

namespace conditiontest {

/// A unit whose trigger quantities are a table: "Word name" (or "Word") to count.
class ScriptUnit : public worldtest::TestUnit {
public:
    std::int32_t getQuantity(const QuantityType& q, const Zone&) override {
        const std::string key = std::string(q.quantity.c_str()) + (q.second.empty() ? "" : " ") + q.second.c_str();
        const auto found = quantities.find(key);
        return found != quantities.end() ? found->second : 0;
    }
    bool isActive() override { return scriptActive; }
    WeaponMode& getCurrentWeaponMode() override { return weaponMode; }

    std::map<std::string, std::int32_t> quantities;
    bool scriptActive = false;
    WeaponMode weaponMode;
};

class ConditionTest : public testing::Test {
protected:
    ConditionTest() {
        registerTriggerProperties();
        worldtest::makePlayers(*world, 2);
    }

    /// A registered unit at a place (world units), 1 x 4 x 1 map units, filed
    /// in the map, carrying the tag when one is given.
    ScriptUnit* unit(const Vector3& at = Vector3(10.0f, 0.0f, 10.0f), const char* tag = nullptr) {
        auto* u = new ScriptUnit();
        u->initDefaults();
        if (!world->registerEntity(u)) {
            delete u;
            ADD_FAILURE() << "entity table full";
            return nullptr;
        }
        u->setWorldPosition(at);
        u->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                               static_cast<std::int32_t>(at.z * 4.0f));
        u->farCorner = u->position + Integer3(1, 4, 1);
        u->updateScreenExtents();
        u->updateMapCells();
        if (tag != nullptr) {
            u->tagName = tag;
            world->addTagName(String(tag), u->getHandle());
        }
        return u;
    }

    /// A unit of the player's squad.
    ScriptUnit* member(int player, const Vector3& at = Vector3(10.0f, 0.0f, 10.0f), const char* tag = nullptr) {
        ScriptUnit* u = unit(at, tag);
        worldtest::give(*world, u, player);
        return u;
    }

    /// An exit grid under the place: what World::isEntityObstructed finds.
    void exitGridAt(const Vector3& at) {
        ScriptUnit* grid = unit(at);
        grid->actor = false;
        grid->alive = false;
        grid->collisionFlags |= 1;
        grid->flags |= 0x100;
        grid->updateMapCells();
    }

    /// The draws of the World's generator since the last call.
    int drawsSince() {
        int draws = 0;
        Random reference(lastSeed_);
        while (reference.seed != world->random.seed && draws < 1000) {
            reference.next();
            ++draws;
        }
        lastSeed_ = world->random.seed;
        return draws;
    }
    /// Starts counting draws from now.
    void markDraws() { lastSeed_ = world->random.seed; }

    worldtest::ScopedWorld world;

private:
    std::uint32_t lastSeed_ = 0;
};

}  // namespace conditiontest
