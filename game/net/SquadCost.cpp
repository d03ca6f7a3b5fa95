/*
 * Prices a squad member, widening both factors to 64 bits before they are multiplied.
 */
#include "game/net/SquadCost.h"

#include "game/core/Tables.h"
#include "game/entity/Entity.h"

namespace squadcost {

std::int64_t memberCost(Entity& member) {
    return std::int64_t{member.getCount()} * std::int64_t{Tables::valueToPoints(member.getValueBase())};
}

}  // namespace squadcost
