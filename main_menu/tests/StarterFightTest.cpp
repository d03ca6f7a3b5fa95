// The fighters of the short fight tutorial and of the skirmish hold their
// guns, loaded, once the mission runs: characters made from a template keep
// what the mission put in their hands, though a load refreshes them from
// the template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Weapon.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataWorld.h"

namespace {

class StarterFightTest : public StarterDataWorldTest {};

struct Hands {
    std::int32_t armed = 0;
    std::vector<std::string> unarmed;
};

/// Every member of every player at the first tick: holding a gun with a full magazine, or not.
Hands handsAtTheFirstTick(const char* mission) {
    Hands hands;
    bool looked = false;
    const menutest::RunWorld run;
    runHeadlessMission(String(mission), 3, nullptr, nullptr, false, [&](Client&) {
        if (looked || theWorld->tickCount != 1) return;
        looked = true;
        for (Player& player : theWorld->players) {
            for (std::int32_t i = 0; Entity* member = liveEntity(player.getActorMemberHandle(i)); ++i) {
                auto* gun = dynamic_cast<Weapon*>(liveEntity(member->getActiveHandItem()));
                Entity* rounds = gun != nullptr ? liveEntity(gun->loadedAmmo) : nullptr;
                if (rounds != nullptr && rounds->getCount() == gun->magazineCapacity && gun->magazineCapacity > 0)
                    ++hands.armed;
                else
                    hands.unarmed.emplace_back(member->displayName.c_str());
            }
        }
    });
    if (!looked) hands.unarmed.emplace_back("(the mission never ran)");
    return hands;
}

TEST_F(StarterFightTest, theFightersOfTheShortFightAndTheSkirmishHoldTheirLoadedGuns) {
    const struct {
        const char* mission;
        std::int32_t fighters;
    } cases[] = {
        {"campaigns/missions/tutorials/tut2b.mis", 3},
        {"missions/skirmish.mis", 8},
    };
    for (const auto& c : cases) {
        const Hands hands = handsAtTheFirstTick(c.mission);
        EXPECT_EQ(hands.armed, c.fighters) << c.mission;
        EXPECT_TRUE(hands.unarmed.empty()) << c.mission << ": " << hands.unarmed.front();
    }
}

}  // namespace
