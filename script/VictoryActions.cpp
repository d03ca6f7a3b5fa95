/*
 * Works out who has won and reports it through the World's declareVictory. The three counting
 * actions share one path: countingZone builds the zone from the stored fields, valuesOf measures
 * each player in it, and the values are then judged by side. The most and the least reduce them to
 * one side with leadingSide, while the points limit can mark several winners itself. The team
 * victory counts nothing and looks up a team by name.
 */
#include "script/VictoryActions.h"

#include <cstdint>
#include <vector>

#include "game/entity/EntityStream.h"
#include "game/world/World.h"
#include "game/world/Zone.h"
#include "script/ActionHelpers.h"

using namespace actionhelpers;

namespace {

constexpr std::int32_t kNumberedTeams = 8;
constexpr std::int32_t kNoTeamBase = 9;
// Free to mean no winner, since teams start at 1 and players without a team at 9.
constexpr std::int32_t kNobody = 0;
// Lies below all side numbers, so it cannot be mistaken for one. ActionConditional passes it after
// writing the players' winner flags itself.
constexpr std::int32_t kFlagsSet = -1;

bool hasTeam(const Player& player) { return isTeamNumber(player.info.team); }

/// The World's side number, so that the side declared is the side marked.
std::int32_t sideOf(const Player& player, std::size_t index) {
    return playerSideId(static_cast<std::int32_t>(index), player.info.team);
}

/// The leading side of the three counting actions: team sums first (a tie
/// with the best so far leaves no winner), then players without a team, who
/// take the lead only by beating it.
template <typename Beats>
std::int32_t leadingSide(std::int32_t best, const std::vector<std::int32_t>& values, Beats beats) {
    // Traced for the most, starting from 0: if teams 1 and 2 both sum to 5, team 1 leads and team
    // 2's tie clears the winner, but best stays 5. Another team then needs 6, and so does a player
    // without a team.
    std::int32_t winner = kNobody;
    const std::vector<Player>& players = theWorld->players;
    for (std::int32_t team = 1; team <= kNumberedTeams; ++team) {
        std::int32_t sum = 0;
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (hasTeam(players[i]) && players[i].info.team == team) sum = add32(sum, values[i]);
        }
        if (beats(sum, best)) {
            best = sum;
            winner = team;
        } else if (sum == best) {
            winner = kNobody;
        }
    }
    for (std::size_t i = 0; i < players.size(); ++i) {
        // A tie here does not clear the winner: of two such players with the same leading value,
        // the earlier in the list keeps the lead.
        if (hasTeam(players[i]) || !beats(values[i], best)) continue;
        best = values[i];
        winner = sideOf(players[i], i);
    }
    return winner;
}

}  // namespace

// ---- Shared fields ------------------------------------------------------------------------------

void VictoryQuantityAction::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferQuantityType(quantityLabel(), quantity, QuantityType{}, kShown);
    stream.transferZoneName("at", location, "Anywhere", kShown);
    stream.transferBool("inLocation", inLocation, true, KindBool, kShown);
}

String VictoryQuantityAction::describe(const char* lead) const {
    return String(lead) + " " + quantity.toString() + (inLocation ? " at " : " not at ") + location + " wins";
}

Zone VictoryQuantityAction::countingZone() const {
    // A local copy, so setting inside does not alter the World's own zone. Callers must have
    // checked theWorld first.
    Zone zone = theWorld->findZone(location);
    zone.inside = inLocation ? 1 : 0;
    return zone;
}

namespace {

/// Every player's value of the quantity in the zone, in player order.
std::vector<std::int32_t> valuesOf(const QuantityType& quantity, const Zone& zone) {
    // Entry i belongs to players[i]. The callers index both lists together, so the player list
    // must not change in between.
    std::vector<std::int32_t> values;
    for (Player& player : theWorld->players) values.push_back(player.getQuantity(quantity, zone));
    return values;
}

}  // namespace

// ---- The most and the least ------------------------------------------------------------------------

void ActionTheMost::start() {
    if (theWorld == nullptr) return;
    const std::vector<std::int32_t> values = valuesOf(quantity, countingZone());
    // Starting from 0 means that only a positive total can lead; if all values are 0, nobody is
    // declared.
    theWorld->declareVictory(
        leadingSide(0, values, [](std::int32_t value, std::int32_t best) { return value > best; }));
}

void ActionTheLeast::start() {
    if (theWorld == nullptr) return;
    const std::vector<std::int32_t> values = valuesOf(quantity, countingZone());
    // The start value is a ceiling: a side has to be below 999999 to take the lead.
    theWorld->declareVictory(
        leadingSide(999999, values, [](std::int32_t value, std::int32_t best) { return value < best; }));
}

// ---- Points limit --------------------------------------------------------------------------------------

void ActionConditional::start() {
    if (theWorld == nullptr) return;
    std::vector<Player>& players = theWorld->players;
    const std::vector<std::int32_t> values = valuesOf(quantity, countingZone());
    // Indexed by side number. Three players give 12 slots, 0 to 11, and the last of them without a
    // team is side 2 + 9 = 11.
    std::vector<std::int32_t> totals(players.size() + kNoTeamBase, 0);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].score = values[i];
        const auto side = static_cast<std::size_t>(sideOf(players[i], i));
        // The cast turns a negative side into a huge number, so this one check covers both ends of
        // the range.
        if (side < totals.size()) totals[side] = add32(totals[side], values[i]);
    }
    bool anyWinner = false;
    // Needs a second pass, because a team's total is complete only after its last player has been
    // added. With a limit of 10, teammates with 6 and 4 both win.
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto side = static_cast<std::size_t>(sideOf(players[i], i));
        const bool reached = side < totals.size() && totals[side] >= theWorld->gameSettings.pointsLimit;
        players[i].winner = reached ? 1 : 0;
        anyWinner = anyWinner || reached;
    }
    // If no side reached the limit, nothing is declared and the game goes on with fresh scores and
    // cleared winner flags.
    if (anyWinner) theWorld->declareVictory(kFlagsSet);
}

// ---- Team victory ------------------------------------------------------------------------------------------

void ActionMultiplayerTeamVictory::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    std::vector<String> teams;
    // The teams are gathered only for a stream that lists choices; others get an empty list and a
    // height of 0.
    if (listsChoices(stream)) teams = teamsInUse();
    stream.transferChoice("Winning Team", team, "", teams, listsChoices(stream) ? listHeight(teams) : 0, kShown);
}

String ActionMultiplayerTeamVictory::getDescription() { return "Team " + team + " wins"; }

void ActionMultiplayerTeamVictory::start() {
    if (theWorld == nullptr || theWorld->multiplayer == 0) return;
    // Stays at this value when no team bears the name.
    std::int32_t winner = kFlagsSet;
    for (std::size_t i = 0; i < theWorld->teams.size(); ++i) {
        Team& record = theWorld->teams[i];
        // Written for each team, so marks from before are cleared. If two teams share the name,
        // both are marked and the later one's index is declared.
        record.won = record.name == team ? 1 : 0;
        if (record.won != 0) winner = static_cast<std::int32_t>(i);
    }
    theWorld->declareVictory(winner);
}
