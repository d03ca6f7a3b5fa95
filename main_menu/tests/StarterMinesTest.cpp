// The first tutorial's scout carries a timer mine, a trigger mine and a trap
// trigger: the trigger mine, tuned and laid through the client's commands,
// goes off when the trigger sends its frequency.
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

namespace {

// Plays the first tutorial headless with the scout's mine and trigger driven through client
// commands, the way a player's input would arrive. The fixture points file and dictionary reads at
// the starter data and registers the entity classes before a mission is loaded. A callback then
// moves through stages by tick and by flags: find the items, equip the mine, tune and lay it, send
// the frequency, watch the mine vanish. The handles and flags live outside the callback, so they
// carry over between ticks and are judged after the run.
class StarterMinesTest : public testing::Test {
protected:
    // The opener looks up the file manager on each call, so it can be installed before the body
    // resets and configures that manager.
    StarterMinesTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
    }
    ~StarterMinesTest() override {
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

private:
    Dictionary::FileOpener previousOpener_;
};

/// What the scout's pack holds of the three.
struct ScoutMines {
    EntityHandle scout, timerMine, triggerMine, trigger;
};

// Handles stay null for whatever is not found, and a missing scout or pack ends the search early.
// If the pack holds two items of one kind, the later one wins.
ScoutMines findScoutMines(Client& client) {
    ScoutMines found;
    const std::int32_t own = playerinfo::playerId(client.ownPlayer);
    for (const Player& player : theWorld->players) {
        if (static_cast<std::int32_t>(player.info.networkId) == own) found.scout = firstLivingMember(player);
    }
    Entity* scout = liveEntity(found.scout);
    Entity* pack = scout != nullptr ? liveEntity(scout->getInventoryHandle()) : nullptr;
    if (pack == nullptr) return found;
    for (EntityHandle held : pack->getInventory(false)) {
        Entity* item = liveEntity(held);
        if (item == nullptr) continue;
        if (item->isTimerTrap()) found.timerMine = held;
        // The mine and its trigger both answer to isTriggerTrap; only isTrap tells them apart.
        if (item->isTriggerTrap() && item->isTrap()) found.triggerMine = held;
        if (item->isTriggerTrap() && !item->isTrap()) found.trigger = held;
    }
    return found;
}

TEST_F(StarterMinesTest, theScoutsTriggerSetsOffTheTriggerMineItLaidOnTheSameFrequency) {
    constexpr std::int32_t kTakeTick = 5, kTuneTick = 15, kTicks = 400;
    constexpr std::uint32_t kFrequency = 77;
    ScoutMines mines;
    bool armed = false, sent = false, wentOff = false;
    // Starts at -1, so the comparison with 77 fails if the mine is never armed or the scout has no
    // player.
    std::int32_t rememberedFrequency = -1;
    std::int32_t lastTick = 0;
    const menutest::RunWorld run;
    const HeadlessMissionResult result = runHeadlessMission(
        String("campaigns/missions/tutorials/tut1.mis"), kTicks, nullptr, nullptr, false, [&](Client& client) {
            const std::int32_t tick = theWorld->tickCount;
            // As the player does: the mine in hand, then its keypad's two commands.
            if (tick == kTakeTick) {
                mines = findScoutMines(client);
                client.queueEquipItem(mines.scout, mines.triggerMine, 0);
            }
            if (tick == kTuneTick) {
                client.queueSetActiveHand(mines.scout, 0);
                client.queueSetTrapCounter(mines.triggerMine, mines.scout, kFrequency);
                client.queueUseItemOn(mines.scout, mines.triggerMine, mines.scout, false);
            }
            // Looked up anew each tick, because the entity may be gone since the last one.
            Entity* mine = liveEntity(mines.triggerMine);
            if (!armed && mine != nullptr && mine->isArmed()) {
                armed = true;
                Entity* scout = liveEntity(mines.scout);
                if (Player* player = playerOf(scout)) rememberedFrequency = player->frequency;
            }
            if (armed && !sent) {
                sent = true;
                client.queueSetTrapCounter(mines.trigger, mines.scout, kFrequency);
            }
            // A null mine counts only after sending, since the handle is also null before tick 5.
            // The lookup precedes the sending, so the earliest success is a later callback.
            if (sent && mine == nullptr) wentOff = true;
            lastTick = tick;
        });
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_FALSE(mines.scout.isNull());
    EXPECT_FALSE(mines.timerMine.isNull()) << "the scout carries a timer mine";
    ASSERT_FALSE(mines.triggerMine.isNull()) << "and a trigger mine";
    ASSERT_FALSE(mines.trigger.isNull()) << "and a trap trigger";
    EXPECT_TRUE(armed) << "the mine was laid; the run reached tick " << lastTick;
    EXPECT_EQ(rememberedFrequency, static_cast<std::int32_t>(kFrequency)) << "the player keeps the frequency";
    EXPECT_TRUE(wentOff) << "the trigger set the mine off";
}

}  // namespace
