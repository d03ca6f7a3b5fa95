// Turn-based combat: the groups, their order, the turn ends and the advance,
// the per-tick checks; and the World's small operations on its players list.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/image/Color.h"
#include "engine/sound/SoundManager.h"
#include "game/core/GameTime.h"
#include "game/entity/Entity.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

// Modes 1 and 2 are the turn modes; any other value counts as real time. In mode 1 each unit has a
// group of its own, in mode 2 a human player's squad shares one.
bool inTurnMode(std::int32_t mode) { return mode == 1 || mode == 2; }

/// Larger keys act first. A stable sort keeps equal keys in the order the
/// groups were built, which is the same on every machine.
void sortByKey(std::vector<TurnGroup>& groups) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TurnGroup& a, const TurnGroup& b) { return a.key > b.key; });
}

}  // namespace

// Drops the groups without calling resumeRealTime on them or playing a sound, unlike
// endTurnBasedCombat.
void World::resetSpawningAndTurns() {
    spawnCache.clear();
    forcedSpawnIndex = -1;
    spawnCycle = 0;
    turnMode = 0;
    turnGroups.clear();
    currentTurnGroup = 0;
}

// Builds the groups, sorts them and starts the first one. With force set, a setting of 0 still
// starts combat and, not being 1, gives mode 2. Does nothing when combat is already running.
void World::beginTurnBasedCombat(EntityHandle initiator, bool force) {
    if (inTurnMode(turnMode)) return;
    const std::int32_t setting = multiplayer != 0 ? gameSettings.turnBasedMulti : gameSettings.turnBasedSingle;
    if (setting == 0 && !force) return;
    turnGroups.clear();
    for (std::size_t p = 0; p < players.size(); ++p) {
        const bool squadGroup = players[p].isHuman() && setting != 1;
        if (squadGroup) {
            TurnGroup group(static_cast<std::int32_t>(p), initiator);
            if (!group.members.empty()) turnGroups.push_back(group);
        }
        // The list is copied: building a group may not change it, but a
        // member's overwatch call is a class's own code.
        const std::list<EntityHandle> squad(players[p].squad.begin(), players[p].squad.end());
        for (EntityHandle member : squad) {
            // A squad that went into a shared group gives separate groups to its vehicles only.
            if (squadGroup && !member.resolve()->isVehicle()) continue;
            TurnGroup group(member, initiator);
            if (!group.members.empty()) turnGroups.push_back(group);
        }
    }
    // Returning before turnMode is set leaves the world in real time when nobody can take part, so
    // group 0 below is sure to exist.
    if (turnGroups.empty()) return;
    turnMode = setting == 1 ? 1 : 2;
    // Players of a network game hear battle music for at least 20 seconds.
    if (multiplayer != 0) battleHoldTime = nextTickTime + 20.0f;
    // Must come before the first startTurn: index 0 has to be the group with the largest key.
    sortByKey(turnGroups);
    currentTurnGroup = 0;
    turnGroups[0].startTurn(nextTickTime);
    for (std::size_t i = 1; i < turnGroups.size(); ++i) turnGroups[i].endAllTurns(true);
    soundManager().play(0, String("sound/game/combatStart.wav"), false, 0);
}

// True means the world is in real time on return. While turns are running a network game is
// refused. Otherwise a unit whose turn it is may end combat at once, and without such a unit each
// group must report its brains done.
bool World::endTurnBasedCombat(EntityHandle requester) {
    if (!inTurnMode(turnMode)) return true;
    if (multiplayer != 0) return false;
    Entity* entity = requester.resolve();
    const bool mayAsk = entity != nullEntity && !entity->deleted && canActNow(requester);
    if (!mayAsk) {
        for (TurnGroup& group : turnGroups) {
            if (!group.brainsDone()) return false;
        }
    }
    // The groups hold the member lists, so they have to hand their units back to real time before
    // they are cleared.
    for (TurnGroup& group : turnGroups) group.resumeRealTime();
    turnGroups.clear();
    turnMode = 0;
    for (Player& player : players) player.shareExperience();
    soundManager().play(0, String("sound/game/combatEnd.wav"), false, 0);
    return true;
}

// In real time anybody may act. In a turn mode only a current member of the current group may, and
// an index past the end means nobody.
bool World::canActNow(EntityHandle unit) {
    if (!inTurnMode(turnMode)) return true;
    if (currentTurnGroup >= turnGroups.size()) return false;
    return turnGroups[currentTurnGroup].isCurrentMember(unit);
}

// Takes the unit out of the groups but leaves an emptied group in place, so currentTurnGroup keeps
// its meaning; advanceTurn erases empty groups when a cycle ends.
void World::leaveTurnOrder(EntityHandle unit) {
    for (TurnGroup& group : turnGroups) {
        group.members.erase(std::remove(group.members.begin(), group.members.end(), unit), group.members.end());
    }
    // The last enemy gone: nobody is left to fight, and a side with nothing
    // to do (a neutral trader) would otherwise keep taking turns for ever.
    if (inTurnMode(turnMode) && !hostilesInCombat()) endTurnBasedCombat(EntityHandle());
}

// Collects one side for each group that has a fighting member, then compares them in pairs.
// Relations may differ by direction, so a negative value either way is enough. Groups on sides 0,
// 0 and 3 come down to comparing 0 with 3.
bool World::hostilesInCombat() {
    std::vector<std::int32_t> sides;
    for (TurnGroup& group : turnGroups) {
        if (!group.hasFightingMember()) continue;
        if (const Player* player = group.getPlayer()) sides.push_back(player->index);
    }
    for (std::size_t a = 0; a < sides.size(); ++a) {
        for (std::size_t b = a + 1; b < sides.size(); ++b) {
            if (sides[a] == sides[b]) continue;
            if (getRelation(sides[a], sides[b]) < 0 || getRelation(sides[b], sides[a]) < 0) return true;
        }
    }
    return false;
}

bool World::holdsFightOpen(EntityHandle unit) {
    if (!inTurnMode(turnMode)) return false;
    Entity* entity = unit.resolve();
    if (entity == nullptr || entity == getNullEntity() || !entity->hasBrain()) return false;
    for (TurnGroup& group : turnGroups) {
        // The first group that lists the unit gives the answer; a unit in no group holds nothing
        // open.
        if (std::find(group.members.begin(), group.members.end(), unit) == group.members.end()) continue;
        return group.isFightingMember(unit);
    }
    return false;
}

// Ends one unit's turn in the current group and moves on only when nobody else in that group can
// act.
void World::endTurn(EntityHandle unit) {
    if (!inTurnMode(turnMode) || currentTurnGroup >= turnGroups.size()) return;
    TurnGroup& group = turnGroups[currentTurnGroup];
    group.endMemberTurn(unit, false);
    if (group.canAct()) return;
    // The group reference must be used before advanceTurn, which may erase and reorder the vector
    // it points into.
    if (handler != nullptr) handler->playPlayerSound(group.getPlayer(), String("sound/game/endTurn.wav"));
    advanceTurn();
}

void World::endGroupTurn() {
    if (!inTurnMode(turnMode) || currentTurnGroup >= turnGroups.size()) return;
    TurnGroup& group = turnGroups[currentTurnGroup];
    group.endAllTurns(false);
    if (handler != nullptr) handler->playPlayerSound(group.getPlayer(), String("sound/game/endTurn.wav"));
    advanceTurn();
}

// Starts the following groups one after another until one can act. If the list runs out, a new
// cycle begins with the groups sorted afresh. The game clock then moves on by one share of the
// turn duration.
void World::advanceTurn() {
    if (turnGroups.empty()) return;
    std::size_t current = currentTurnGroup;
    // The loop ends with current equal to the size when no later group could act. Of three groups
    // with group 0 current, a blocked group 1 is started and passed over; if group 2 is blocked
    // too, current becomes 3 and the cycle ends.
    while (++current < turnGroups.size()) {
        currentTurnGroup = static_cast<std::uint16_t>(current);
        turnGroups[current].startTurn(nextTickTime);
        if (turnGroups[current].canAct()) break;
    }
    if (current >= turnGroups.size()) {
        for (TurnGroup& group : turnGroups) group.beginCycle();
        std::erase_if(turnGroups, [](const TurnGroup& group) { return group.members.empty(); });
        // The turn mode stays set here; checkTurnGroups sees the empty list and asks for the end
        // of combat.
        if (turnGroups.empty()) {
            currentTurnGroup = 0;
            return;
        }
        sortByKey(turnGroups);
        currentTurnGroup = 0;
        // Started without asking whether it can act, so a list in which nobody can act does not
        // loop here; checkTurnGroups ends such a turn.
        turnGroups[0].startTurn(nextTickTime);
    }
    const auto groupCount = static_cast<float>(turnGroups.size());
    // One share per call, in thousandths of turnDuration's unit: a duration of 6 with 4 groups
    // adds 1500. Groups passed over in the loop add nothing of their own.
    gameClock = GameTime::advanceClock(gameClock, static_cast<std::int64_t>(turnDuration / groupCount * 1000.0f));
    TurnGroup& group = turnGroups[currentTurnGroup];
    if (!group.members.empty()) {
        Entity* brain = group.members.front().resolve()->attached.resolve();
        // A time already past, so the front member's brain does not wait for a later think time
        // set before.
        if (brain != nullEntity) brain->nextEngineThink = nextTickTime - 1.0f;
    }
}

// Gives -1 when no limit applies and 0 when time is up. The clamp matters because checkTurnTimeout
// compares with exactly 0: a limit of 30 gives 18 after 12 seconds and 0 after 32.
float World::turnTimeLeft() {
    if (!inTurnMode(turnMode) || multiplayer == 0 || !gameSettings.turnTimeLimitOn) return -1.0f;
    if (currentTurnGroup >= turnGroups.size()) return -1.0f;
    const float elapsed = nextTickTime - turnGroups[currentTurnGroup].turnStartTime;
    return std::max(static_cast<float>(gameSettings.turnTimeLimit) - elapsed, 0.0f);
}

void World::checkTurnGroups() {
    if (turnGroups.empty()) {
        endTurnBasedCombat(EntityHandle());
        return;
    }
    // The list may have become shorter than the index, which then falls back to the last group.
    if (currentTurnGroup >= turnGroups.size()) currentTurnGroup = static_cast<std::uint16_t>(turnGroups.size() - 1);
    if (!turnGroups[currentTurnGroup].canAct()) endGroupTurn();
}

void World::checkTurnTimeout() {
    if (turnTimeLeft() != 0.0f || currentTurnGroup >= turnGroups.size()) return;
    turnGroups[currentTurnGroup].reportToMembers(String("outOfTime"), true);
    endGroupTurn();
}

Player* World::currentTurnPlayer() {
    if (turnGroups.empty() || currentTurnGroup >= turnGroups.size()) return nullptr;
    return turnGroups[currentTurnGroup].getPlayer();
}

// Clears out first, so the caller gets an empty handle when there is no current group.
EntityHandle& World::currentTurnEntity(EntityHandle& out) {
    out.clear();
    if (!turnGroups.empty() && currentTurnGroup < turnGroups.size()) out = turnGroups[currentTurnGroup].currentEntity();
    return out;
}

// For the player whose turn it is, the share of action points the group has left. For another
// player, the share of points still to be spent before that player's next group comes up. Gives 1
// when there is no meaningful wait to measure.
float World::turnFractionFor(Player* player) {
    const std::size_t n = turnGroups.size();
    if (player == nullptr || n < 2 || currentTurnGroup >= n) return 1.0f;
    const std::size_t current = currentTurnGroup;
    if (turnGroups[current].getPlayer() == player) {
        const float most = turnGroups[current].maxActionPoints();
        return most > 0.0f ? turnGroups[current].remainingActionPoints() / most : 0.0f;
    }
    const auto belongs = [&](std::size_t i) { return turnGroups[i].getPlayer() == player; };
    std::size_t next = n;
    // Searches in a circle from the group after the current one; steps stop below n, so the
    // current group is not tested again.
    for (std::size_t step = 1; step < n && next == n; ++step) {
        if (belongs((current + step) % n)) next = (current + step) % n;
    }
    if (next == n) return 1.0f;
    std::size_t previous = next;
    // In mode 1 a player can own several groups, so the wait is measured from the nearest one
    // behind the current group. In mode 2 it starts right after the player's own next group and
    // goes once round the others.
    if (turnMode == 1) {
        previous = n;
        for (std::size_t step = 1; step < n && previous == n; ++step) {
            if (belongs((current + n - step) % n)) previous = (current + n - step) % n;
        }
        if (previous == n) return 1.0f;
    }
    float total = 0.0f;
    float sum = 0.0f;
    bool reachedCurrent = false;
    // Groups before the current one add to the total only, as their points are spent. Say the
    // player owns groups 0 and 3, group 1 is current with 2 of 4 points left, and group 2 has 6:
    // the total is 10, the sum 8 and the result 0.8.
    for (std::size_t i = (previous + 1) % n; i != next; i = (i + 1) % n) {
        TurnGroup& group = turnGroups[i];
        const float most = std::trunc(group.maxActionPoints());
        total += most;
        if (i == current) {
            reachedCurrent = true;
            sum += group.remainingActionPoints();
        } else if (reachedCurrent) {
            sum += most;
        }
    }
    return total > 0.0f ? sum / total : 1.0f;
}

void World::announce(const String& text, std::int32_t level) {
    if (handler != nullptr) handler->showMessage(text, level, true, Color::white.word());
}

Player* World::findPlayerByNetworkId(std::int32_t id) {
    for (Player& player : players) {
        if (player.info.networkId == static_cast<std::uint32_t>(id)) return &player;
    }
    return nullptr;
}

void World::addPlayer(const Player& player) {
    players.push_back(player);
    // The place in the list replaces whatever index the copied player carried.
    players.back().index = static_cast<std::int32_t>(players.size() - 1);
}

void World::removePlayer(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= players.size()) return;
    // The controller has to be removed while the player entry that holds its handle still exists.
    Entity* controller = players[static_cast<std::size_t>(index)].controller.resolve();
    if (controller != nullEntity) controller->remove();
    players.erase(players.begin() + index);
    // Saves, the map view and new controllers read a player's place from its index.
    for (std::size_t i = static_cast<std::size_t>(index); i < players.size(); ++i)
        players[i].index = static_cast<std::int32_t>(i);
}

// A negative count empties the list. Shrinking drops players from the end without removing their
// controllers, unlike removePlayer.
void World::resizePlayers(std::int32_t count) {
    players.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < players.size(); ++i) players[i].index = static_cast<std::int32_t>(i);
}
