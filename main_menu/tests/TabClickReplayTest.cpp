// A right click on a squad tab in a single-player mission: the mission's
// "Right Click on Tab" trigger hears it on a tick, not from the window, and
// the recorded game replays to the same checksums with it at the same tick.
#include <gtest/gtest.h>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/PlayerInfo.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "script/Conditions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

namespace {

/// The mission's trigger: holds when the tab of anybody was right-clicked.
class AnyTabClicked : public ConditionRightClickOnTab {
public:
    bool test() override { return !theWorld->triggers.rightClickedEntity.isNull(); }
};

/// Gives the running mission a trigger that notes the tick it heard a tab click.
void addTabTrigger() {
    auto* trigger = new Trigger();
    trigger->name = "tab clicked";
    auto* note = new ActionSetVariable();
    note->variable = "tabClicked";
    note->value = "yes";
    trigger->addProperty(note);
    trigger->addProperty(new AnyTabClicked());
    trigger->computeEventMask();
    theWorld->triggers.add(trigger);
}

/// The first living member of the client's own player, as the game window finds it.
EntityHandle ownMember(Client& client) {
    const std::int32_t own = playerinfo::playerId(client.ownPlayer);
    for (const Player& player : theWorld->players) {
        if (static_cast<std::int32_t>(player.info.networkId) == own) return firstLivingMember(player);
    }
    return EntityHandle();
}

class TabClickReplayTest : public testing::Test {
protected:
    TabClickReplayTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
    }
    ~TabClickReplayTest() override {
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

private:
    Dictionary::FileOpener previousOpener_;
};

using menutest::RunWorld;

TEST_F(TabClickReplayTest, aTabClickReachesTheTriggersOnATickAndTheReplay) {
    constexpr std::int32_t kClickedAt = 10, kTicks = 40;
    std::int32_t liveHeardTick = -1;
    bool heardBeforeItsTick = false;
    HeadlessMissionResult live;
    {
        const RunWorld run;
        bool added = false;
        live = runHeadlessMission(
            String("campaigns/missions/tutorials/tut1.mis"), kTicks, nullptr, nullptr, false, [&](Client& client) {
                World& world = *theWorld;
                if (!added) {
                    addTabTrigger();
                    added = true;
                }
                if (world.variables.get(String("tabClicked")) == "yes" && liveHeardTick < 0)
                    liveHeardTick = world.tickCount;
                if (world.tickCount != kClickedAt) return;
                const EntityHandle member = ownMember(client);
                std::string seen;
                for (const Player& p : world.players)
                    seen += std::to_string(p.info.networkId) + ":" + std::to_string(p.squad.size()) + " ";
                ASSERT_FALSE(member.isNull()) << "the demo's player has a squad " << seen << " own "
                                              << playerinfo::playerId(client.ownPlayer) << " " << client.ownPlayerId;
                client.sendRightClickOnTab(member);
                heardBeforeItsTick = world.variables.get(String("tabClicked")) == "yes";
            });
        ASSERT_TRUE(live.loaded) << live.error.c_str();
    }
    EXPECT_FALSE(heardBeforeItsTick) << "the triggers hear it on a tick, not from the window";
    EXPECT_GT(liveHeardTick, kClickedAt);

    std::int32_t replayHeardTick = -1;
    bool added = false;
    const RunWorld run;
    const HeadlessMissionResult replay = runHeadlessReplay(live.recording, live.tick, nullptr, [&](Client& client) {
        if (!added) {
            addTabTrigger();
            added = true;
        }
        // A replay sends nothing of its own: only the recorded click is heard.
        if (theWorld->tickCount == kClickedAt + 5) client.sendRightClickOnTab(ownMember(client));
        if (theWorld->variables.get(String("tabClicked")) == "yes" && replayHeardTick < 0)
            replayHeardTick = theWorld->tickCount;
    });
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    EXPECT_EQ(replayHeardTick, liveHeardTick);
    EXPECT_EQ(replay.checksumLines, live.checksumLines);
    EXPECT_EQ(replay.checksum, live.checksum);
    EXPECT_FALSE(replay.outOfSync);
}

}  // namespace
