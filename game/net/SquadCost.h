#pragma once
// What a character costs a squad in a points game. The squad selection marks
// candidates by it and the server refuses a squad above the game's points by
// the same count, so the two never disagree.

#include <cstdint>

class Entity;

namespace squadcost {

/// count x the points of the base value (sheet, held and carried items).
std::int64_t memberCost(Entity& member);

}  // namespace squadcost
