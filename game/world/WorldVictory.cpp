// Multiplayer series, time limit and victory. Every machine of a game runs
// these checks on the same world state in the same tick, so each decides the
// winners and the end of each game by itself.

#include <algorithm>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/AmbientSound.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"

namespace {

/// Paces the countdown sound; process-wide like the countdown itself.
std::int32_t beepCounter = 10;

bool isPresent(const Player& player) { return player.info.inUse != 0; }

// The index must be the player's place in the players list, since side numbers are worked out from
// it together with the team.
std::int32_t sideOfPlayer(const Player& player, std::size_t index) {
    return playerSideId(static_cast<std::int32_t>(index), player.info.team);
}

bool scoresGame(std::int32_t gameType) {
    return gameType == MPlayerHeader::Skirmish || gameType == MPlayerHeader::CaptureTheFlag;
}

}  // namespace

void resetCountdownBeep() { beepCounter = 10; }

// Once endTick is set, the only thing left to do is wait for that tick, so victory is not decided
// twice. Before that, the connection check comes first and skips the rest when it ends the game.
void World::updateCountdown() {
    if (multiplayer == 0 || startState().noEndGame) return;
    // Taken on the first tick because endGame goes back to this snapshot for the next game of a
    // series.
    if (tickCount == 1 && gameSettings.numGames > 1) takeSnapshot();
    getPlayerStats().update();
    if (endTick > 0) {
        if (tickCount == endTick) endGame();
        return;
    }
    if (checkLastTeamConnected()) return;
    const float remaining = countdownRemaining();
    // The sound first plays when less than 10 remains, which lowers the counter to 9, so the next
    // one waits until less than 9 remains.
    if (remaining < static_cast<float>(beepCounter) && remaining > 0.0f) {
        if (--beepCounter == 0) beepCounter = 10;
        ambientSoundOutput().play(-1, String("sound/game/guiCountDown.wav"), false, 0);
    }
    if (remaining != 0.0f) {
        checkLastSideStanding();
        checkPointsLimit();
    } else {
        endGameOnTimeLimit();
    }
}

// True, with victory declared, when no two present players oppose each other: one player alone, or
// several on the same real team. Players without a team number count as opponents even if their
// numbers are equal.
bool World::checkLastTeamConnected() {
    std::int32_t firstTeam = -1;
    std::int32_t firstIndex = -1;
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& player = players[i];
        if (isPresent(player)) {
            if (firstIndex < 0) {
                firstTeam = player.info.team;
                firstIndex = static_cast<std::int32_t>(i);
            } else if (!isTeamNumber(player.info.team) || player.info.team != firstTeam) {
                return false;
            }
        } else {
            player.score = 0;
            player.killCounts.clear();
            player.killPositions.clear();
            player.winner = 0;
        }
    }
    // Makes endGame's own increment pass numGames, so the series ends here instead of restoring
    // the snapshot for another game.
    gamesPlayed = gameSettings.numGames;
    for (Player& player : players) player.winner = isPresent(player) ? 1 : 0;
    declareVictory(playerSideId(firstIndex, firstTeam));
    return true;
}

// Returns as soon as a second side with living members turns up. If no side has any, the game
// still ends, with no winner.
void World::checkLastSideStanding() {
    ScoreTable& table = getPlayerStats();
    const std::int32_t lastSide = static_cast<std::int32_t>(players.size()) + 8;
    std::int32_t found = -1;
    for (std::int32_t side = 0; side <= lastSide; ++side) {
        if (table.sideAliveMembers(side) <= 0) continue;
        if (found >= 0) return;
        found = side;
    }
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].winner = found >= 0 && sideOfPlayer(players[i], i) == found ? 1 : 0;
    }
    // The -1 keeps the winner flags just set; a side number would work them out again.
    declareVictory(-1);
}

void World::checkPointsLimit() {
    if (!scoresGame(mplayerHeader.gameType)) return;
    ScoreTable& table = getPlayerStats();
    const std::int32_t best = std::max(table.bestScore(), 0);
    if (best < gameSettings.pointsLimit) return;
    for (std::size_t i = 0; i < players.size(); ++i) {
        // Players who tie for the best score win together.
        players[i].winner = table.scoreOfPlayer(static_cast<std::int32_t>(i)).first == best ? 1 : 0;
    }
    declareVictory(-1);
}

// Scoring games go to the best score above 0, and Assault goes to the attackers' team. Other game
// types declare no victory and only raise multiplayerTimedOut.
void World::endGameOnTimeLimit() {
    const std::int32_t type = mplayerHeader.gameType;
    if (scoresGame(type)) {
        ScoreTable& table = getPlayerStats();
        const std::int32_t best = table.bestScore();
        if (best > 0) {
            for (std::size_t i = 0; i < players.size(); ++i) {
                players[i].winner = table.scoreOfPlayer(static_cast<std::int32_t>(i)).first == best ? 1 : 0;
            }
        }
    } else if (type == MPlayerHeader::Assault) {
        for (Team& team : teams) team.won = team.name == String("team_attackers") ? 1 : 0;
        for (Player& player : players) {
            const std::size_t team = player.info.team;
            // A team number beyond the list of teams cannot win.
            player.winner = team < teams.size() ? teams[team].won : 0;
        }
    }
    if (scoresGame(type) || type == MPlayerHeader::Assault) {
        declareVictory(-1);
    } else {
        multiplayerTimedOut = 1;
    }
}

// The first call of a game counts; later ones return, so wins goes up once. The game itself ends
// 150 ticks later, when updateCountdown reaches endTick.
void World::declareVictory(std::int32_t side) {
    if (endTick > 0) return;
    if (side >= 0) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            players[i].winner = sideOfPlayer(players[i], i) == side ? 1 : 0;
        }
    }
    for (Player& player : players) {
        if (player.winner != 0) ++player.wins;
    }
    Player* local = handler != nullptr ? handler->getViewingPlayer() : nullptr;
    if (local != nullptr) {
        const char* key = local->winner != 0 ? "misc_victory" : "misc_failure";
        announce(Language::interfaceTexts.lookup(String(key)), 0);
    }
    endTick = tickCount + 150;
}

void World::endGame() {
    ++gamesPlayed;
    if (gamesPlayed < gameSettings.numGames) {
        restoreSnapshot();
        return;
    }
    // Games won earlier in the session do not decide this one.
    const auto wonHere = [](const Player& player) { return player.wins - player.winsBefore; };
    // Wins are counted from winsBefore: 5 wins with 3 carried in count as 2. If nobody won a game
    // here, nobody wins the series.
    std::int32_t best = 0;
    for (const Player& player : players) best = std::max(best, wonHere(player));
    for (Player& player : players) player.winner = best > 0 && wonHere(player) == best ? 1 : 0;
    endTick = tickCount + 100;
    if (handler != nullptr) handler->onMissionEnd();
}

// Replaces the carried-in part and keeps the games won here. With 2 wins, none of them carried,
// and games at 3, wins becomes 5 and winsBefore 3; a repeated call changes nothing.
void World::carryGamesWon(std::int32_t networkId, std::int32_t games) {
    Player* player = networkId != 0 ? findPlayerByNetworkId(networkId) : nullptr;
    if (player == nullptr || games < 0) return;
    player->wins = games + (player->wins - player->winsBefore);
    player->winsBefore = games;
}
