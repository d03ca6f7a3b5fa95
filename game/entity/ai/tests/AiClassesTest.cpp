/*
 * Checks that the two AI entity classes are registered under their names and make entities of the
 * matching kind, and that a computer player's controller takes its place from the squad and
 * schedules its own thinking. Each case builds its own scoped world, because creating entities and
 * looking up controllers both go through it.
 */
#include <gtest/gtest.h>

#include "game/entity/EntityRegistry.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/SentryAI.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"

namespace {

TEST(AiClassesTest, registeredUnderTheirNamesAsInlineBrains) {
    worldtest::ScopedWorld world;
    for (const char* name : {"Controller", "SentryAI"}) {
        const std::int32_t index = findEntityClassIndex(String(name));
        ASSERT_GE(index, 0) << name;
        Entity::ClassType* type = entityClassAt(index);
        EXPECT_EQ(type->getClassFlags(), 6) << name;
        Entity* made = type->create(true);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className, name);
        EXPECT_NE(made->getHandle().index, 0);
        EXPECT_EQ(made->isController(), std::string(name) == "Controller");
        EXPECT_EQ(made->isSentryAI(), std::string(name) == "SentryAI");
        made->remove();
    }
}

TEST(AiClassesTest, controllerTakesTheSquadOfItsPlayerAndThinksAtOnce) {
    worldtest::ScopedWorld world;
    Player& cpu = world->players[0];
    cpu.setControlType(Player::Computer);
    auto* controller = static_cast<Controller*>(world->lookup(cpu.controller));
    auto* unit = worldtest::CountingEntity::create();
    unit->setWorldPosition(Vector3(3.0f, 0.0f, 5.0f));
    cpu.squad.push_back(unit->getHandle());
    controller->initController();
    // Called twice so that the checks below also show that a repeated set-up leaves position and
    // centre on the unit.
    controller->initController();
    EXPECT_EQ(controller->worldPosition(), unit->worldPosition()) << "the frame comes from the first member";
    EXPECT_EQ(controller->squadCentre, unit->worldPosition());
    // Set before the flags change, because the next think time is expected to equal this tick time
    // of 4.5.
    world->nextTickTime = 4.5f;
    controller->setMoveFlags(true, false);
    EXPECT_FALSE(controller->groupMove);
    EXPECT_TRUE(controller->isRandMove());
    EXPECT_FALSE(controller->headForMapCentre);
    EXPECT_EQ(controller->nextEngineThink, 4.5f);
    EXPECT_TRUE(controller->addUnit(EntityHandle{600, 1}));
    EXPECT_TRUE(controller->removeUnit(unit->getHandle()));
    // The second removal of the same handle still returns true, so the result does not tell
    // whether the unit was a member.
    EXPECT_TRUE(controller->removeUnit(unit->getHandle()));
}

}  // namespace
