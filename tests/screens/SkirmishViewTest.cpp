// The starter skirmish as the README has a person watch it
// (-mission missions/skirmish.mis): the sides start at the field's two ends,
// out of one screen's sight, and once they meet the view shows them fighting.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/world/CurrentWorld.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "tests/screens/ScreenSweep.h"

// Named apart: the sweep's files are built as one unit.
namespace skirmishview {
namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

constexpr std::size_t kRangers = 2;
constexpr std::size_t kRaiders = 3;

/// How many living members of the side the game view shows.
int shownOf(std::size_t side) {
    WGameMain* main = WGameMain::current();
    if (main == nullptr || main->worldView == nullptr || theWorld == nullptr || side >= theWorld->players.size())
        return 0;
    int shown = 0;
    for (EntityHandle member : theWorld->players[side].squad) {
        Entity* entity = liveEntity(member);
        if (entity != nullptr && entity->isAlive() && main->worldView->showsEntity(member)) ++shown;
    }
    return shown;
}

class SkirmishView : public sweep::SweepFixture {};

TEST_F(SkirmishView, theWatchersViewShowsBothSidesOnceTheyMeet) {
    int rangersShown = 0, raidersShown = 0;
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager&) {
            // The watcher has no squad of his own.
            script.waitFor(
                "the game", [] { return WGameMain::current() != nullptr && theWorld != nullptr; }, 1200);
            // The pointer away from the edges, where it would scroll the view.
            script.then([&driver] { driver.moveTo(Point(400, 250)); });
            script.waitFor(
                "a ranger and a raider in the view at once",
                [&rangersShown, &raidersShown] {
                    rangersShown = shownOf(kRangers);
                    raidersShown = shownOf(kRaiders);
                    return rangersShown > 0 && raidersShown > 0;
                },
                60000);
        },
        {"-mission", "missions/skirmish.mis"});
    EXPECT_EQ(failure, "");
    EXPECT_GT(rangersShown, 0);
    EXPECT_GT(raidersShown, 0);
}

}  // namespace
}  // namespace skirmishview
