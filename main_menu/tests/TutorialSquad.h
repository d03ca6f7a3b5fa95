#pragma once
// A player's orders for each starter tutorial's squad, given through the
// client as clicks would give them: walk into the marked zone; use the
// locked door with empty hands (the key in the pack unlocks it, the next
// use opens it); fire at the raider; use the medical kit from the pack on
// the wounded.

#include <cstdint>
#include <vector>

#include "data/generators/missions/TutorialMissions.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/usable/Door.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "script/TaggedEntities.h"

namespace tutorialsquad {

/// The frame hook of a scripted player for the tutorial (0 to 3).
class TutorialSquad {
public:
    explicit TutorialSquad(std::int32_t index) : index_(index) {}

    void operator()(Client& client) {
        if (theWorld == nullptr) return;
        World& world = *theWorld;
        // Orders every half second of game time, once the game runs.
        if (world.tickCount == lastTick_ || world.tickCount % 8 != 1) return;
        lastTick_ = world.tickCount;
        for (Actor* member : members(world, tutorialgen::kSquadPlayer)) {
            if (!member->actionQueue.empty() || member->isMoving()) continue;
            if (order(client, world, *member)) ++orders;
        }
    }

    std::int32_t orders = 0;
    /// The door was still locked when the squad first went to use it.
    bool doorLockedAtFirst = false;

private:
    static std::vector<Actor*> members(World& world, std::int32_t player) {
        std::vector<Actor*> found;
        for (EntityHandle handle : world.players[static_cast<std::size_t>(player)].squad) {
            auto* actor = dynamic_cast<Actor*>(liveEntity(handle));
            if (actor != nullptr && actor->isAlive()) found.push_back(actor);
        }
        return found;
    }

    bool order(Client& client, World& world, Actor& member) {
        switch (index_) {
            case 0:
                return client.queueMoveTo(member.getHandle(), Vector3(25.0f, member.worldPosition().y, 25.0f), 0);
            case 1:
                for (EntityHandle handle : taggedEntities(String(tutorialgen::kDoorTag))) {
                    if (auto* door = dynamic_cast<Door*>(liveEntity(handle))) {
                        if (orders == 0) doorLockedAtFirst = door->locked;
                        return client.queueUseItemOn(member.getHandle(), EntityHandle(), handle, false);
                    }
                }
                return false;
            case 2:
                for (Actor* foe : members(world, 2))
                    return client.queueAttack(member.getHandle(), foe->getHandle(), false, 0, false);
                return false;
            default:
                for (EntityHandle item : member.getInventory(false)) {
                    if (dynamic_cast<Consumable*>(liveEntity(item)) != nullptr)
                        return client.queueUseItemOn(member.getHandle(), item, member.getHandle(), false);
                }
                return false;
        }
    }

    std::int32_t index_;
    std::int32_t lastTick_ = -1;
};

}  // namespace tutorialsquad
