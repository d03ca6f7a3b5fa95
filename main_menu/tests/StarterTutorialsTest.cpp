// The tutorials as the starter data holds them, seen as a player meets them:
// the first tutorial's goal, a zone only the editor draws, is marked by a flag
// at each corner; the locked-door tutorial's door shows in its wall's gap and
// can be picked, shut or open.
#include <gtest/gtest.h>

#include <cmath>

#include "data/generators/art/SkirmishArt.h"
#include "data/generators/missions/TutorialMissions.h"
#include "engine/sprite/Sprite.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/StarterDataWorld.h"
#include "script/TaggedEntities.h"

namespace {

class StarterTutorialsTest : public StarterDataWorldTest {};

TEST_F(StarterTutorialsTest, aFlagStandsAtEachCornerOfTheFirstTutorialsGoal) {
    const menutest::RunWorld run;
    Client client;
    theWorld->loadMission(String("campaigns/missions/tutorials/tut1.mis"), true, nullptr, &client);
    const Zone goal = theWorld->findZone(String(tutorialgen::kGoalZone));
    ASSERT_EQ(goal.name, String(tutorialgen::kGoalZone));
    int corners = 0;
    for (const float x : {goal.x0, goal.x1}) {
        for (const float z : {goal.z0, goal.z1}) {
            bool flagged = false;
            for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
                Entity* entity = liveEntity(theWorld->handleOfSlot(i));
                if (entity == nullptr || entity->currentSprite() == nullptr ||
                    entity->spritePath != String(skirmishart::kFlagSprite))
                    continue;
                const Vector3 at = entity->worldPosition();
                flagged = flagged || (std::fabs(at.x - x) < 0.01f && std::fabs(at.z - z) < 0.01f &&
                                      entity->screenRect.width() > 0);
            }
            EXPECT_TRUE(flagged) << x << ", " << z;
            corners += flagged ? 1 : 0;
        }
    }
    EXPECT_EQ(corners, 4);
}

TEST_F(StarterTutorialsTest, theLockedDoorShowsInItsWallsGapShutOrOpen) {
    const menutest::RunWorld run;
    Client client;
    theWorld->loadMission(String("campaigns/missions/tutorials/tut2a.mis"), true, nullptr, &client);
    // The key is tagged with what it opens: the door is the one of its class.
    Entity* door = nullptr;
    for (EntityHandle handle : taggedEntities(String(tutorialgen::kDoorTag))) {
        Entity* tagged = liveEntity(handle);
        if (tagged != nullptr && tagged->getClassType().getClassName() == "Door") door = tagged;
    }
    ASSERT_NE(door, nullptr);
    // A door without a picture stands unseen, and no click reaches it.
    Sprite* sprite = door->currentSprite();
    ASSERT_NE(sprite, nullptr) << door->spritePath.c_str();
    EXPECT_GT(door->screenRect.width(), 0);
    EXPECT_GT(door->screenRect.height(), 0);
    // In the gap the wall leaves at x 48 to 56 on z 64, as tall as the wall.
    EXPECT_EQ(door->position, Integer3(48, door->position.y, 64));
    EXPECT_EQ(door->farCorner - door->position,
              Integer3(skirmishart::kDoorWidth, skirmishart::kDoorHeight, skirmishart::kDoorDepth));
    // Every state a door plays has its picture.
    for (const char* state : {"Closed", "OpeningIn", "OpenedIn", "ClosingIn", "OpeningOut", "OpenedOut",
                              "ClosingOut", "Death"})
        EXPECT_GE(sprite->findSequence(String(state)), 0) << state;
}

}  // namespace
