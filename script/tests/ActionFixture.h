#pragma once
// What the tests of the actions on characters, items and sides share: a
// World with players, a figure entity that records what it is told, running
// an action to its end on World time, copies through the stored form, and a
// stored trigger run through World ticks.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "script/Conditions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "tests/support/WarningCapture.h"

namespace actiontest {

/// The human player makePlayers sets up, and a computer player beside it.
inline constexpr int kHuman = 1;
inline constexpr int kComputer = 2;

/// A character or thing of the mission that records what it is told.
class Figure : public Entity {
public:
    /// Registered, with a box of 1 x 4 x 1 map units centred under the
    /// position; filed in the map unless asked not to be.
    static Figure* create(const char* tag = nullptr, const Vector3& at = Vector3(10.0f, 0.0f, 10.0f),
                          bool filed = true) {
        auto* figure = static_cast<Figure*>(Entity::setUpNewEntity(new Figure(), Entity::classType(), true));
        if (tag != nullptr) figure->setTagName(String(tag));
        figure->moveTo(at, filed);
        return figure;
    }
    void moveTo(const Vector3& at, bool filed = true) {
        setWorldPosition(at);
        drawingOffset = Vector3(-0.125f, 0.0f, -0.125f);
        const Vector3 corner = at + drawingOffset;
        position = Integer3(static_cast<std::int32_t>(corner.x * 4.0f), static_cast<std::int32_t>(corner.y * 4.0f),
                            static_cast<std::int32_t>(corner.z * 4.0f));
        farCorner = position + Integer3(1, 4, 1);
        updateScreenExtents();
        if (filed) updateMapCells();
    }

    bool isActor() override { return actor; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    bool isAlive() override { return alive; }
    bool isCollectable() override { return collectable; }
    void kill(const String& cause) override { deaths.emplace_back(cause.c_str()); }
    void addReputation(std::int32_t amount) override { reputation += amount; }
    bool gainExperience(std::int32_t amount) override {
        experience += amount;
        return true;
    }
    void setLocked(bool on) override { locks.push_back(on); }
    bool canStandAt(const Vector3& at, std::int32_t needFloor) override {
        return needFloor != 0 && standable && standable(at);
    }

    bool actor = true;
    bool alive = true;
    bool collectable = false;
    std::vector<std::string> deaths;
    std::int32_t reputation = 0;
    std::int32_t experience = 0;
    std::vector<bool> locks;
    /// Where the figure could stand; nowhere when unset.
    std::function<bool(const Vector3&)> standable;
};

class ActionTest : public testing::Test {
protected:
    ActionTest() {
        registerTriggerProperties();
        // "Anywhere" is the whole grid.
        world->map.setPlayArea(Box3(0, 0, 0, 512, 256, 512));
    }
    ~ActionTest() override { clearTriggerPropertyRegistry(); }

    /// Players 0 to count - 1 with their own indexes; player kHuman human, the others computer.
    void makePlayers(int count) {
        world->resizePlayers(count);
        for (int i = 0; i < count; ++i) {
            Player& player = world->players[static_cast<std::size_t>(i)];
            player.index = i;
            player.controlType = i == kHuman ? Player::Human : Player::Computer;
        }
    }
    /// Puts the entity into the player's squad as its owner.
    void give(Entity* entity, int player) {
        entity->playerIndex = player;
        world->players[static_cast<std::size_t>(player)].squad.push_back(entity->getHandle());
    }

    /// Runs the action's first step, then World time until it finishes (at most 20 s).
    static int secondsToFinish(TriggerAction& action) {
        action.step();
        for (int tenths = 0; tenths < 200; ++tenths) {
            if (action.step()) return tenths;
            theWorld->nextTickTime += 0.1f;
        }
        return -1;
    }

    /// The action as a trigger file gives it back.
    template <typename Action>
    static Action copyOf(Action& action) {
        std::unique_ptr<TriggerProperty> copy(cloneTriggerProperty(action));
        EXPECT_NE(copy, nullptr);
        auto* typed = dynamic_cast<Action*>(copy.get());
        return typed != nullptr ? *typed : Action();
    }

    /// A trigger holding an always-true condition and the actions, written to
    /// a file and read back into the World, then the given number of ticks.
    void runStoredTrigger(std::vector<TriggerAction*> actions, int ticks = 30) {
        auto* trigger = new Trigger();
        trigger->name = "scripted";
        trigger->addProperty(new ConditionAlways());
        for (TriggerAction* action : actions) trigger->addProperty(action);
        trigger->computeEventMask();
        Ref<StringFile> file = makeRef<StringFile>();
        {
            BOStream out(true, file.get());
            ASSERT_TRUE(trigger->write(out));
        }
        delete trigger;
        file->seek(0);
        BIStream in(true, file.get());
        auto* loaded = new Trigger();
        ASSERT_TRUE(loaded->read(in));
        world->triggers.add(loaded);
        for (int tick = 0; tick < ticks; ++tick) {
            world->tickStep();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }

    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
};

}  // namespace actiontest
