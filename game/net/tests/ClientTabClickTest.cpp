// A right click on a squad tab travels as a frame block, so the mission's
// triggers hear it in the tick on every machine and in the replay.

#include <gtest/gtest.h>

#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/tests/ClientTestSupport.h"
#include "game/world/tests/UnitFixture.h"
#include "script/Conditions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Notes every member the event names when its trigger is asked.
class TabClickWitness : public ConditionRightClickOnTab {
public:
    // Keeps a pointer to the caller's list and does not own it, so the list must outlive every
    // call of test.
    explicit TabClickWitness(std::vector<EntityHandle>* heard) : heard_(heard) {}
    // Answers false, so the condition does not hold and being asked is the whole effect. The
    // handle is copied at that moment because the world clears it when the event is over.
    bool test() override {
        heard_->push_back(theWorld->triggers.rightClickedEntity);
        return false;
    }

private:
    std::vector<EntityHandle>* heard_;
};

class ClientTabClickTest : public nettest::JoinedClientTest {
protected:
    // The base set-up comes first, as it leaves the client joined and started. The unit then
    // belongs to player 1.
    void SetUp() override {
        nettest::JoinedClientTest::SetUp();
        worldtest::makePlayers(*world, 2);
        member = worldtest::TestUnit::create();
        worldtest::give(*world, member, 1);
        auto* trigger = new Trigger();
        trigger->name = "tab";
        trigger->addProperty(new TabClickWitness(&heard));
        // Follows addProperty, so the mask is computed with the witness's condition already in the
        // trigger.
        trigger->computeEventMask();
        world->triggers.add(trigger);
    }

    worldtest::TestUnit* member = nullptr;
    std::vector<EntityHandle> heard;
};

TEST_F(ClientTabClickTest, theClickGoesToTheServerAndNothingHearsItBeforeTheTick) {
    client.sendRightClickOnTab(member->getHandle());
    // The message waits in the transport until the server polls.
    server.poll();
    ASSERT_EQ(server.count(gamemessages::RightClickOnTabBlock), 1u);
    EntityHandle sent;
    ASSERT_TRUE(
        gamemessages::parseRightClickOnTabBlock(server.messages.back().data(), server.messages.back().size(), sent));
    EXPECT_EQ(sent, member->getHandle());
    EXPECT_TRUE(heard.empty()) << "the window fires nothing itself";

    // A replay sends nothing of its own.
    client.replayMode = true;
    client.sendRightClickOnTab(member->getHandle());
    server.poll();
    // The count runs over the whole test, so it stays at 1 when the second call sends nothing.
    EXPECT_EQ(server.count(gamemessages::RightClickOnTabBlock), 1u);
}

TEST_F(ClientTabClickTest, theFramesBlockFiresTheEventOnItsTickAndTheRecordingKeepsIt) {
    testsupport::WarningCapture warnings;
    EntityHandle stale = member->getHandle();
    // The same index with a serial one higher: it points at the member's slot but does not match
    // the member in it.
    ++stale.serial;
    CommandFrame frame;
    for (const EntityHandle handle : {member->getHandle(), stale}) {
        const gamemessages::Bytes block = gamemessages::rightClickOnTabBlock(handle);
        frame.addBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    }
    // Two bytes remain after the first four, too few for a handle's 16-bit index and serial.
    const std::uint8_t cut[] = {0xEA, 0x03, 0, 0, 1, 0};
    frame.addBlock(cut, sizeof cut);
    // Sent for tick 0, naming 4 as the next tick and 5 as the seed. Polling takes the frame in;
    // its blocks are played by executeFrame.
    frame.send(server, 0, 4, 5);
    client.poll();
    EXPECT_TRUE(heard.empty());

    ASSERT_TRUE(client.executeFrame());
    EXPECT_EQ(heard, std::vector<EntityHandle>{member->getHandle()}) << "a stale member is not heard";
    EXPECT_TRUE(world->triggers.rightClickedEntity.isNull()) << "the event ends with its firing";
    EXPECT_EQ(warnings.count(), 1u) << "the cut block is skipped with a warning";
    ASSERT_FALSE(client.recording.frames.empty());
    // The recording keeps the three blocks as they came, the stale and the cut one included,
    // although one of them was heard.
    EXPECT_EQ(client.recording.frames.back().blocks().size(), 3u);
}

}  // namespace
