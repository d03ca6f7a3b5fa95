// The starter triggers mission as a multiplayer game of two machines (the
// host with the server and a second client, each with a World of its own,
// over the in-memory transport): one player closes each text pop-up at once,
// the other never does, and their games stay equal at every checksum tick.

#include <gtest/gtest.h>

#include <string>

#include "common/TriggerActionState.h"
#include "data/generators/missions/TriggersMission.h"
#include "script/TriggerManager.h"
#include "tests/support/game/LockstepPeer.h"
#include "tests/support/game/StarterData.h"

namespace {

/// One machine of the triggers game, whose player reads the pop-ups (closing
/// them at the next frame or never).
class TriggersPeer : public gametest::LockstepPeer {
public:
    TriggersPeer(testsupport::MemoryHub& hub, bool closesPopups) : LockstepPeer(hub), closesPopups_(closesPopups) {
        window.textPopupHook = [this](const String&, const String&) {
            ++popups;
            open_ = true;
            return true;
        };
        loadMission(String(triggersgen::kMissionPath));
    }

    int popups = 0;

private:
    void afterTick() override {
        if (open_ && closesPopups_) {
            open_ = false;
            textPopupClosed() = true;
        }
    }

    bool closesPopups_;
    bool open_ = false;
};

class TriggersLockstepTest : public testing::Test {
protected:
    TriggersLockstepTest() { resetTriggerActionState(); }
    ~TriggersLockstepTest() override { resetTriggerActionState(); }

private:
    gametest::StarterData starterData_;
};

TEST_F(TriggersLockstepTest, onePlayerClosingThePopupsAndOneNeverStayInStepPastTheDebriefing) {
    gametest::LockstepServer net;
    TriggersPeer host(net.hub, true);
    host.client.server = &net.server;
    TriggersPeer guest(net.hub, false);
    net.start({&host, &guest});
    // Past the debriefing: a multiplayer game has no main character to leave
    // by the exit grid, so it runs on.
    for (int frame = 0; frame < 300; ++frame) {
        host.frame();
        guest.frame();
        ASSERT_EQ(guest.world->tickCount, host.world->tickCount) << "the machines fell apart";
    }
    for (TriggersPeer* peer : {&host, &guest})
        EXPECT_EQ(std::string(peer->world->variables.get(String(triggersgen::kDoneVariable)).c_str()), "1");
    EXPECT_EQ(host.popups, 2) << "the briefing and the debriefing";
    EXPECT_EQ(guest.popups, 2);
    ASSERT_FALSE(host.records.empty());
    EXPECT_EQ(host.records, guest.records);
    EXPECT_EQ(host.world->stateChecksum(), guest.world->stateChecksum());
    EXPECT_FALSE(host.client.outOfSyncReported);
    EXPECT_FALSE(guest.client.outOfSyncReported);
}

}  // namespace
