// A save, the checksum, the sync state and the editor's field list leave the
// game as it was: scenery, switches, power nodes and breakables caught part
// way through an animation, a change of state or a pause.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/entity/EntityLookup.h"
#include "game/entity/tests/SceneryFixture.h"
#include "game/entity/tests/WriteCheck.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/usable/PowerNode.h"
#include "game/entity/usable/Switch.h"

namespace {

using persisttest::SequenceSpec;

/// Eight frames, so a few ticks leave the animation part way.
const std::vector<std::int16_t> kLongRun = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

class WritesAreReadsTest : public scenerytest::SceneryTest {
protected:
    /// Gives the entity a sprite where every named sequence runs long.
    void animate(Entity& entity, const char* path, const std::vector<const char*>& names) {
        std::vector<SequenceSpec> sequences;
        for (const char* name : names) sequences.push_back({name, kLongRun});
        writeSprite(path, sequences);
        ASSERT_TRUE(entity.setSprite(String(path)));
        entity.setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        entity.updateMapCells();
    }
    /// Runs the ticks and checks every write leaves the World and the entity's pose as they were.
    void expectWritesLeaveIt(Entity& entity) {
        ticks(3);
        const EntityHandle handle = entity.getHandle();
        const String sequence = entity.sequenceName;
        const std::uint16_t frame = entity.sequenceFrame;
        ASSERT_NE(frame, 0) << "the animation runs";
        EXPECT_EQ(writecheck::changedByWrites(*world), "");
        ASSERT_EQ(liveEntity(handle), &entity);
        EXPECT_EQ(entity.sequenceName, sequence);
        EXPECT_EQ(entity.sequenceFrame, frame);
    }
};

TEST_F(WritesAreReadsTest, anAnimatedStateScenaryKeepsItsFrame) {
    StateScenary* screen = StateScenary::createRegistered();
    animate(*screen, "sprites/screen.spr", {"default", "off"});
    screen->start();
    expectWritesLeaveIt(*screen);
}

TEST_F(WritesAreReadsTest, aSwitchStillOpeningStaysOpening) {
    Switch* lever = Switch::createRegistered();
    animate(*lever, "sprites/lever.spr", {"Closed", "Opening", "Opened", "Closing", "default"});
    lever->start();
    lever->on = true;
    lever->setSequence(String("Opening"));
    expectWritesLeaveIt(*lever);
}

TEST_F(WritesAreReadsTest, aSwitchedOffScienceSwitchKeepsItsOverlay) {
    ScienceSwitch* terminal = ScienceSwitch::createRegistered();
    animate(*terminal, "sprites/terminal.spr", {"default", "off", "Death"});
    terminal->start();
    terminal->on = false;
    terminal->setSequence(String("off"));
    StateScenary* shown = StateScenary::createRegistered();
    terminal->overlay = shown->getHandle();
    expectWritesLeaveIt(*terminal);
    EXPECT_NE(liveEntity(shown->getHandle()), nullptr) << "the overlay is still there";
}

TEST_F(WritesAreReadsTest, aPowerNodeHumsOnAndAParkedOneStaysAsleep) {
    for (const bool parked : {false, true}) {
        SCOPED_TRACE(parked ? "parked" : "humming");
        PowerNode* node = PowerNode::createRegistered();
        animate(*node, "sprites/node.spr", {"default", "Repair", "Death", "DeathFinal"});
        node->start();
        if (parked) node->setActive(false);
        expectWritesLeaveIt(*node);
        node->remove();
        world->flushDeletedEntities();
    }
}

TEST_F(WritesAreReadsTest, anIntactBreakableKeepsItsFrame) {
    Breakable* crate = Breakable::createRegistered();
    crate->attributes.derived[Derived::findIndex(String("maxHitPoints"))] = 10;
    crate->status.hitPoints = 10;
    animate(*crate, "sprites/crate.spr", {"default"});
    crate->start();
    crate->setSequence(String("default"));
    expectWritesLeaveIt(*crate);
}

}  // namespace
