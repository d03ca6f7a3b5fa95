// Relations between sides: a 9 x 9 table of team against team, -10 hostile
// to 10 allied, worsened by offences and relaxed toward the mission's
// defaults at a fixed interval of game clock.

#include <algorithm>

#include "engine/report/ErrorReporter.h"
#include "game/world/World.h"

namespace {

/// Teams are 0..8; anything else stands for no team, so the tables are never overrun.
std::size_t teamOf(const Player& player) { return player.info.team <= 8 ? player.info.team : 0; }

}  // namespace

std::int8_t World::getRelation(std::int32_t a, std::int32_t b) const {
    const auto count = static_cast<std::int32_t>(players.size());
    if (a < 0 || b < 0 || a >= count || b >= count || a == 0 || b == 0) return 0;
    if (a == b) return 10;
    const Player& pa = players[static_cast<std::size_t>(a)];
    const Player& pb = players[static_cast<std::size_t>(b)];
    const std::size_t ta = teamOf(pa);
    const std::size_t tb = teamOf(pb);
    if (ta == 0 || tb == 0) return -10;
    // A computer side's view of a human decides how the two regard each other.
    if (pa.isHuman() && pb.isComputer()) return relations[tb * 9 + ta];
    return relations[ta * 9 + tb];
}

void World::setRelation(std::int8_t value, std::int32_t a, std::int32_t b) {
    const auto count = static_cast<std::int32_t>(players.size());
    if (a < 0 || b < 0 || a >= count || b >= count) return;
    const Player& pa = players[static_cast<std::size_t>(a)];
    const Player& pb = players[static_cast<std::size_t>(b)];
    const std::size_t ta = teamOf(pa);
    const std::size_t tb = teamOf(pb);
    if (pa.isHuman() && pb.isComputer()) {
        relations[tb * 9 + ta] = value;
    } else {
        relations[ta * 9 + tb] = value;
    }
}

void World::worsenRelation(std::int32_t first, std::int32_t second, std::int8_t amount) {
    const auto count = static_cast<std::int32_t>(players.size());
    if (first < 0 || second < 0 || first >= count || second >= count) {
        reportWarning("game/world/world-utils", 200, "Illegal player index");
        return;
    }
    if (players[static_cast<std::size_t>(first)].info.team == players[static_cast<std::size_t>(second)].info.team) {
        return;
    }
    std::int32_t r = getRelation(second, first);
    if (r > 3) r /= 2;
    r = std::clamp(r - amount, -10, 10);
    setRelation(static_cast<std::int8_t>(r), second, first);
}

void World::relaxRelations(std::int32_t /*unused*/) {
    if (gameClock < nextRelationRelax) return;
    nextRelationRelax = gameClock + relationRelaxInterval;
    for (std::size_t i = 0; i < relations.size(); ++i) {
        const std::int8_t target = defaultRelations[i];
        // A relation whose default is neutral keeps what happened to it.
        if (target == 0 || relations[i] == target) continue;
        relations[i] = static_cast<std::int8_t>(relations[i] < target ? relations[i] + 1 : relations[i] - 1);
    }
}

void World::resetRelations() { relations = defaultRelations; }
