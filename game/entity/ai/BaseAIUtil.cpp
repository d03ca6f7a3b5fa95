// The brain's working operations: moving the character, and the controller's
// move types reaching it.

#include <algorithm>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/world/World.h"

namespace {

using brainsupport::gapBetween;
using brainsupport::radiusOf;

bool sameMove(const BaseAI::MoveRecord& a, const BaseAI::MoveRecord& b) {
    return a.from == b.from && a.to == b.to && a.firstMove == b.firstMove;
}

}  // namespace

bool BaseAI::orderMove(const Vector3& destination, bool run, float p1, float p2) {
    Entity* actor = attached.resolve();
    if (!actor->canActInTurn()) return true;
    repeatedMoves = 0;
    std::size_t keep = isInCombat() ? 4 : 1;
    if (Entity* blocker = liveEntity(blockObject)) {
        // A dead or distant blocker is no reason to try the same way again.
        if ((blocker->isActor() && !blocker->isAlive()) || gapBetween(actor, blocker) > 1.0f) keep = 0;
    }
    if (recentMoves.size() > keep) recentMoves.erase(recentMoves.begin(), recentMoves.end() - static_cast<long>(keep));
    const MoveRecord order{actor->worldPosition(), destination, p1};
    repeatedMoves = static_cast<std::int32_t>(
        std::count_if(recentMoves.begin(), recentMoves.end(), [&](const MoveRecord& r) { return sameMove(r, order); }));
    recentMoves.push_back(order);
    if (repeatedMoves == 0) {
        if (auto* walker = dynamic_cast<Actor*>(actor)) walker->moveTo(destination, run, p1, p2, 0);
    }
    return repeatedMoves == 0;
}
