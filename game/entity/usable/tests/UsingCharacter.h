#pragma once
// The characters the tests of usable objects send to use them, and the
// animations one needs to walk there through World ticks.

#include <vector>

#include "game/entity/Entity.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/PersistFixture.h"

namespace usabletest {

/// A registered character of the test's class, with its children and 10 hit points.
template <class User>
User* makeUser() {
    auto* user = Entity::createOfClass<User>(Actor::classType(), true);
    user->createChildren();
    user->status.hitPoints = 10;
    return user;
}

/// A character that sees everything.
class SeeingUser : public Actor {
public:
    static SeeingUser* make() { return makeUser<SeeingUser>(); }
    bool lineOfSightTo(EntityHandle) override { return true; }
};

/// The sequences of a sprite a standing character walks, runs and reaches with.
inline std::vector<persisttest::SequenceSpec> walkingSequences() {
    return {{"StandWalk", {0, 1}},
            {"StandRun", {0, 1}},
            {"StandMagichigh", {0, 1}},
            {"StandMagiclow", {0, 1}},
            {"StandBreathe", {0, 1}}};
}

}  // namespace usabletest
