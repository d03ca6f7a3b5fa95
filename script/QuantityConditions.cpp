/*
 * Counts a quantity for a team, a player selection or a tag, or the kills between two selections,
 * and compares it with a qualified number. The team, player and unit checks share one set of
 * fields, from which zoneOf makes the zone to count in. Player and unit sums of hit points become
 * averages before the comparison. Without a World the team check is false at once, while the
 * others still compare a count of 0.
 */
#include "script/QuantityConditions.h"

#include <cstdint>
#include <vector>

#include "engine/report/ErrorReporter.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"
#include "game/world/PlayerSelections.h"
#include "game/world/World.h"
#include "game/world/Zone.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"

namespace {

using actionhelpers::add32;
using actionhelpers::kShown;

constexpr const char* kQuantityConditionsSource = "script/quantity-conditions";

/// The average of a "hitPoints" sum; a sum below 0 stays below 0 (an unsigned
/// division would make it a huge count).
std::int32_t averageOf(std::int32_t sum, std::size_t count) {
    // Nobody selected has no average; 0 also keeps the division below from dividing by zero.
    if (count == 0) return 0;
    // Division of signed values cuts toward zero: a sum of -7 over 2 gives -3.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sum) / static_cast<std::int64_t>(count));
}

// Only the second string of the type decides; the first plays no part.
bool isHitPoints(const QuantityType& type) { return type.second == "hitPoints"; }

// The index is a distance within the World's players array, so the pointer must come from that
// array and the World must exist.
std::size_t playerIndexOf(const Player* player) { return static_cast<std::size_t>(player - theWorld->players.data()); }

}  // namespace

// ---- Shared fields ---------------------------------------------------------------------

void QuantityCheckFields::describe(EntityStream& stream) {
    stream.transferQualifiedNumber("has", number, QualifiedNumber{}, KindQualifiedNumber, kShown);
    stream.transferQuantityType("type", type, QuantityType{}, kShown);
    stream.transferZoneName("at", zone, "Anywhere", kShown);
    stream.transferBool("inLocation", inLocation, true, KindBool, kShown);
}

String QuantityCheckFields::description(const String& subject) const {
    return subject + " has " + number.toString() + " " + type.toString() + (inLocation ? " at " : " not at ") + zone;
}

namespace {

/// The zone to count in, inside or outside as the fields say.
Zone zoneOf(const QuantityCheckFields& check) {
    Zone zone = theWorld->findZone(check.zone);
    // The flag is set on a local copy, so the World's own zone keeps its setting.
    zone.inside = check.inLocation ? 1 : 0;
    return zone;
}

}  // namespace

// ---- Team ----------------------------------------------------------------------------------

void ConditionQuantityCheckTeam::describeFields(EntityStream& stream) {
    std::vector<String> names;
    // The names serve only as choices, so in other stream modes the list stays empty and just the
    // stored name is transferred.
    if ((stream.mode == EntityStream::Describe || stream.mode == EntityStream::Apply) && theWorld != nullptr) {
        for (const Team& entry : theWorld->teams) {
            // Only teams with mpEnabled set are offered, but test() compares names with every
            // team, so a stored name that is not offered can still match.
            if (entry.mpEnabled != 0) names.push_back(entry.name);
        }
    }
    stream.transferChoice("Team", team, "", names, 0, kShown);
    check.describe(stream);
}

String ConditionQuantityCheckTeam::getDescription() { return check.description(team); }

bool ConditionQuantityCheckTeam::test() {
    if (theWorld == nullptr) return false;
    const Zone zone = zoneOf(check);
    for (const Team& entry : theWorld->teams) {
        // The first team with the name decides; a later one of the same name is not reached.
        if (entry.name == team) return testQualifiedNumber(check.number, entry.getQuantity(check.type, zone));
    }
    return false;
}

// ---- Players ---------------------------------------------------------------------------------

void ConditionQuantityCheckPlayer::describeFields(EntityStream& stream) {
    stream.transferPlayer("Player", players, PlayerSelection{}, KindPlayer, kShown);
    check.describe(stream);
}

String ConditionQuantityCheckPlayer::getDescription() { return check.description(playerSelectionText(players)); }

bool ConditionQuantityCheckPlayer::test() {
    std::int32_t count = 0;
    if (theWorld != nullptr) {
        const Zone zone = zoneOf(check);
        // Taken once, so the sum and the divisor below come from the same list.
        const PlayerList selected = selectedPlayers(players);
        for (Player* player : selected) count = add32(count, player->getQuantity(check.type, zone));
        // Three players with 100, 50 and 0 hit points sum to 150 and average 50: a player who adds
        // nothing still counts in the divisor.
        if (isHitPoints(check.type)) count = averageOf(count, selected.size());
    }
    return testQualifiedNumber(check.number, count);
}

void ConditionQuantityCheckPlayerKills::describeFields(EntityStream& stream) {
    stream.transferPlayer("Player", killers, PlayerSelection{}, KindPlayer, kShown);
    stream.transferQualifiedNumber("has killed", number, QualifiedNumber{}, KindQualifiedNumber, kShown);
    stream.transferPlayer("of Player", victims, PlayerSelection{}, KindPlayer, kShown);
}

String ConditionQuantityCheckPlayerKills::getDescription() {
    return playerSelectionText(killers) + " has killed " + number.toString() + " of " + playerSelectionText(victims);
}

bool ConditionQuantityCheckPlayerKills::test() {
    std::int32_t count = 0;
    if (theWorld != nullptr) {
        for (Player* killer : selectedPlayers(killers)) {
            for (Player* victim : selectedPlayers(victims)) {
                // Kill counts are looked up by the victim's place in the players array, not by
                // pointer. Two killers and three victims add six counts.
                count = add32(count, killer->getKillCount(static_cast<std::int32_t>(playerIndexOf(victim))));
            }
        }
    }
    return testQualifiedNumber(number, count);
}

// ---- Tagged entities ----------------------------------------------------------------------------

void ConditionQuantityCheckUnit::describeFields(EntityStream& stream) {
    stream.transferEntityName("Unit", unit, "", kShown);
    check.describe(stream);
}

String ConditionQuantityCheckUnit::getDescription() { return check.description(unit); }

bool ConditionQuantityCheckUnit::test() {
    std::int32_t count = 0;
    if (theWorld != nullptr) {
        const Zone zone = zoneOf(check);
        const EntityHandleList units = taggedEntities(unit);
        // The warning does not end the test: the loop below then adds nothing and 0 is compared.
        if (units.empty())
            reportWarning(kQuantityConditionsSource, __LINE__, "script could not find unit %s - aborting",
                          unit.c_str());
        // A stale handle counts as the null entity.
        for (EntityHandle handle : units) count = add32(count, theWorld->lookup(handle)->getQuantity(check.type, zone));
        // The divisor is the number of handles, stale ones included: a sum of 200 over four
        // handles gives 50.
        if (count != 0 && isHitPoints(check.type)) count = averageOf(count, units.size());
    }
    return testQualifiedNumber(check.number, count);
}
