// The fog of war: whether a player sees an entity under the multiplayer
// line-of-sight setting, and whose eyes count for a player.

#include "common/CommandLine.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

// Appends to out without clearing it. Team 0 counts as no team, so such a player gets only its own
// sources even under team sight.
void World::collectTeamSightSources(Player* player, std::vector<Entity*>& out) {
    if (player == nullptr) return;
    const bool teamSight =
        gameSettings.lineOfSightType == 1 || (player->info.observer != 0 && gameSettings.spectateAlliesOnly);
    if (multiplayer != 0 && teamSight && player->info.team != 0) {
        for (Player& other : players) {
            // The player is in this list too, so its own sources arrive through the same test.
            if (!other.isUncontrolled() && other.info.team == player->info.team) other.collectSightSources(out);
        }
        return;
    }
    player->collectSightSources(out);
}

std::uint8_t World::isVisibleToPlayer(Player* player, const std::vector<Entity*>& sources, EntityHandle target,
                                      bool requireLiving) {
    Entity* entity = target.resolve();
    // Comes first, so a fading entity is unseen even when there is no player to judge for.
    if (entity->doFadeDest) return 0;
    if (player == nullptr) return 1;
    if (multiplayer != 0 && player->info.observer != 0 && !gameSettings.spectateAlliesOnly) return 1;
    // Ownership is matched by address, so player must point into players itself; a copy would not
    // match.
    const std::int32_t owner = entity->playerIndex;
    if (owner >= 0 && static_cast<std::size_t>(owner) < players.size() &&
        &players[static_cast<std::size_t>(owner)] == player && player->isHuman()) {
        return 1;
    }
    if (requireLiving && !entity->isAlive() && !entity->isVisibleToEnemies()) return 0;
    if (sources.empty()) return 0;
    // Under this setting distance plays no part: the first source's attitude alone decides, and
    // otherwise the target is seen unless hidden.
    if (multiplayer != 0 && gameSettings.lineOfSightType == 2) {
        if (worldEntityHooks().attitude(*sources.front(), target) > 0) return 1;
        return entity->isHidden() ? 0 : 1;
    }
    std::uint8_t result = 0;
    for (Entity* source : sources) {
        if (!source->isAlive() && !source->isVisibleToEnemies()) continue;
        const std::int32_t seen = worldEntityHooks().testVisibility(*source, target, true, false);
        // A 1 settles it at once, while a 2 is kept in case a later source gives 1: 2 then 0
        // returns 2, 2 then 1 returns 1.
        if (seen == 1) return 1;
        if (seen == 2) result = 2;
    }
    return result;
}

std::uint8_t World::isVisibleInView(Player* player, const std::vector<Entity*>& sources, EntityHandle target,
                                    bool requireLiving) {
    // Skips the requireLiving test as well, but still leaves fading entities to the full check,
    // which returns 0.
    if (startState().revealAll && !target.resolve()->doFadeDest) return 1;
    return isVisibleToPlayer(player, sources, target, requireLiving);
}
