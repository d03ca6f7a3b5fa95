#pragma once
// The multiplayer score table: one row per human player in use, refreshed
// from the players and sorted by team, then by kills. The World builds it on
// demand (World::getPlayerStats).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/string/String.h"

struct ScoreRow {
    /// The team of a row whose player has none.
    static constexpr std::int32_t kNoTeam = 666;

    String playerName;
    String teamName;
    /// Kills of non-allied characters less kills of allied ones.
    std::int32_t kills = 0;
    std::int32_t aliveMembers = 0;
    std::int32_t deadMembers = 0;
    std::int32_t score = 0;
    std::int32_t wins = 0;
    std::int32_t playerIndex = 0;
    std::int32_t team = kNoTeam;
};

class ScoreTable {
public:
    /// A row for every human player in use of the World, then update.
    ScoreTable();
    void clear() { rows.clear(); }
    /// Refreshes every row, applies the side or team scores and sorts.
    void update();
    /// The score of the first row of the player and that row's position; the
    /// row count as position when absent.
    std::pair<std::int32_t, std::int32_t> scoreOfPlayer(std::int32_t playerIndex) const;
    std::pair<std::int32_t, std::int32_t> killsOfPlayer(std::int32_t playerIndex) const;
    /// The largest score, 0 when every score is negative or there are no rows.
    std::int32_t bestScore() const;
    std::int32_t sideKills(std::int32_t side) const;
    std::int32_t sideAliveMembers(std::int32_t side) const;

    std::vector<std::unique_ptr<ScoreRow>> rows;

private:
    static void refresh(ScoreRow& row);
};
