/*
 * Builds the score rows and keeps them current. An update first refreshes the rows from their
 * players, then lets the game type replace scores, then sorts; the side scores add up kills, so
 * they need the refreshed rows. The lookups and totals only read the rows, and are as fresh as the
 * last update.
 */
#include "game/world/ScoreTable.h"

#include <algorithm>

#include "game/entity/Entity.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

/// The row's side. A row without a team shows 666, but team-less players are
/// sides of their own (index plus 9), not one side together.
std::int32_t sideOf(const ScoreRow& row) {
    return playerSideId(row.playerIndex, row.team == ScoreRow::kNoTeam ? 0 : row.team);
}

}  // namespace

ScoreTable::ScoreTable() {
    for (const Player& player : theWorld->players) {
        if (player.info.inUse == 0 || !player.isHuman()) continue;
        auto row = std::make_unique<ScoreRow>();
        row->playerIndex = player.index;
        row->playerName = player.info.nameText();
        // When this byte is 0 the row keeps kNoTeam, which sorts it behind the numbered teams.
        if (player.info.setupBytes5to6[0] != 0) {
            row->team = player.info.team;
            if (player.info.team < theWorld->teams.size()) row->teamName = theWorld->teams[player.info.team].name;
        }
        rows.push_back(std::move(row));
    }
    update();
}

void ScoreTable::refresh(ScoreRow& row) {
    if (row.playerIndex < 0 || static_cast<std::size_t>(row.playerIndex) >= theWorld->players.size()) {
        // For an index outside the player list only the living count is reset; the other figures
        // keep their last values.
        row.aliveMembers = 0;
        return;
    }
    row.kills = row.aliveMembers = row.deadMembers = row.score = row.wins = 0;
    Player& player = theWorld->players[static_cast<std::size_t>(row.playerIndex)];
    if (player.info.inUse == 0) return;
    row.wins = player.wins;
    row.score = player.score;
    for (std::size_t i = 0; i < player.killCounts.size(); ++i) {
        // With 5 kills of a hostile player's characters, 1 of a neutral's and 2 of an ally's, the
        // row shows 5 + 1 - 2 = 4.
        const std::int32_t count = player.killCounts[i];
        // Kills of allies count against the player.
        row.kills += theWorld->getRelation(row.playerIndex, static_cast<std::int32_t>(i)) <= 0 ? count : -count;
    }
    for (EntityHandle& member : player.squad) {
        Entity* entity = member.resolve();
        // Squad members that are not actors enter neither count.
        if (!entity->isActor()) continue;
        if (entity->isAlive()) {
            ++row.aliveMembers;
        } else {
            ++row.deadMembers;
        }
    }
}

void ScoreTable::update() {
    for (auto& row : rows) refresh(*row);
    if (theWorld->mplayerHeader.gameType == MPlayerHeader::Skirmish) {
        // Rows of one side get the same score: 3 and 4 kills show 7 on both. The sum reads kills,
        // so scores already replaced in this loop do not disturb it.
        for (auto& row : rows) row->score = sideKills(sideOf(*row));
    } else if (theWorld->mplayerHeader.isTeamGame()) {
        for (auto& row : rows) {
            // The bounds keep kNoTeam from being used as an index; such a row keeps its player's
            // own score.
            if (row->team >= 0 && row->team <= 8)
                row->score = theWorld->teams[static_cast<std::size_t>(row->team)].points;
        }
    }
    // Rows equal in team and kills have no promised order, since std::sort is not stable.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a->team != b->team) return a->team < b->team;
        return a->kills > b->kills;
    });
}

std::pair<std::int32_t, std::int32_t> ScoreTable::scoreOfPlayer(std::int32_t playerIndex) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->playerIndex == playerIndex) return {rows[i]->score, static_cast<std::int32_t>(i)};
    }
    return {0, static_cast<std::int32_t>(rows.size())};
}

std::pair<std::int32_t, std::int32_t> ScoreTable::killsOfPlayer(std::int32_t playerIndex) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->playerIndex == playerIndex) return {rows[i]->kills, static_cast<std::int32_t>(i)};
    }
    return {0, static_cast<std::int32_t>(rows.size())};
}

std::int32_t ScoreTable::bestScore() const {
    std::int32_t best = 0;
    for (const auto& row : rows) best = std::max(best, row->score);
    return best;
}

std::int32_t ScoreTable::sideKills(std::int32_t side) const {
    std::int32_t sum = 0;
    for (const auto& row : rows) sum += sideOf(*row) == side ? row->kills : 0;
    return sum;
}

std::int32_t ScoreTable::sideAliveMembers(std::int32_t side) const {
    std::int32_t sum = 0;
    for (const auto& row : rows) sum += sideOf(*row) == side ? row->aliveMembers : 0;
    return sum;
}
