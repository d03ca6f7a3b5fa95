#pragma once
// A small scene for the actor command fuzz target: squad mates, an enemy, a
// corpse and loose items around an acting actor, and the rule that after
// every order each item has at most one holder.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz/EntityFuzzWorld.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/usable/Inventory.h"
#include "game/world/World.h"

namespace commandfuzz {

/// Entities a command's handle may name by a small index (the rest stay as the bytes say).
constexpr std::size_t kCandidates = 12;

class Scene {
public:
    Scene() {
        world->players.resize(3);
        actor = makeActor(Vector3(4.0f, 0.0f, 4.0f), 1);
        mate = makeActor(Vector3(4.3f, 0.0f, 4.0f), 1);
        enemy = makeActor(Vector3(3.7f, 0.0f, 4.0f), 2);
        corpse = makeActor(Vector3(4.0f, 0.0f, 4.3f), 2);
        if (actor == nullptr || mate == nullptr || enemy == nullptr || corpse == nullptr) return;
        for (Actor* holder : {actor, mate, enemy, corpse}) {
            give(*holder, 1);
            give(*holder, 5);
            Collectable* held = item(1);
            if (held != nullptr) holder->equipment.edit()[0] = held->getHandle();
        }
        corpse->status.hitPoints = 0;
        lay(item(1), Vector3(4.2f, 0.0f, 4.2f));
        lay(item(5), Vector3(3.8f, 0.0f, 3.8f));
        lay(item(1), Vector3(10.0f, 0.0f, 10.0f));
        candidates = {actor->getHandle(), mate->getHandle(), enemy->getHandle(), corpse->getHandle()};
        for (EntityHandle h : items) {
            if (candidates.size() < kCandidates) candidates.push_back(h);
        }
        ready = true;
    }

    /// The candidate an index below kCandidates names; other handles are kept.
    EntityHandle map(EntityHandle handle) const {
        if (handle.index < candidates.size() && handle.serial == 0) return candidates[handle.index];
        return handle;
    }

    /// Every live item has at most one holder: the map, a slot or an inventory.
    bool ownershipHolds() const {
        for (EntityHandle h : items) {
            Entity* entity = theWorld->lookup(h);
            if (entity == theWorld->getNullEntity() || entity->deleted) continue;
            int holders = entity->footprint.isZero() ? 0 : 1;
            for (Actor* a : {actor, mate, enemy, corpse}) {
                holders += static_cast<int>(std::count(a->equipment.begin(), a->equipment.end(), h));
                if (auto* inventory = dynamic_cast<Inventory*>(theWorld->lookup(a->inventory))) {
                    holders += static_cast<int>(std::count(inventory->items.begin(), inventory->items.end(), h));
                }
            }
            if (holders > 1) return false;
        }
        return true;
    }

    /// Items split off stacks are watched too.
    void collectNewItems() {
        for (const EntityTableSlot& slot : theWorld->table()) {
            Entity* entity = slot.entity;
            if (entity == nullptr || entity->deleted || !entity->isCollectable()) continue;
            if (std::find(items.begin(), items.end(), entity->getHandle()) == items.end()) {
                items.push_back(entity->getHandle());
            }
        }
    }

    entityfuzz::ScopedWorld world;
    Actor* actor = nullptr;
    Actor* mate = nullptr;
    Actor* enemy = nullptr;
    Actor* corpse = nullptr;
    std::vector<EntityHandle> items;
    std::vector<EntityHandle> candidates;
    bool ready = false;

private:
    static void placeAt(Entity& entity, const Vector3& at, const Integer3& size) {
        entity.setWorldPosition(at);
        entity.position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                   static_cast<std::int32_t>(at.z * 4.0f));
        entity.farCorner = entity.position + size;
        entity.updateMapCells();
    }
    Actor* makeActor(const Vector3& at, std::int32_t player) {
        Actor* a = Actor::createRegistered();
        if (a == nullptr) return nullptr;
        a->playerIndex = player;
        a->status.hitPoints = 10;
        a->status.actionPoints = 10.0f;
        a->sheet.current.derived[Derived::MaxActionPoints] = 10;
        a->sheet.current.skills[Skills::Sneak] = 40;
        a->itemType = String("Human");
        placeAt(*a, at, Integer3(2, 8, 2));
        return a;
    }
    Collectable* item(std::int32_t count) {
        Collectable* c = Collectable::createRegistered();
        if (c == nullptr) return nullptr;
        c->setCount(count);
        items.push_back(c->getHandle());
        return c;
    }
    void give(Actor& holder, std::int32_t count) {
        if (Collectable* c = item(count)) holder.addToInventory(c->getHandle(), count, 1);
    }
    static void lay(Collectable* c, const Vector3& at) {
        if (c != nullptr) placeAt(*c, at, Integer3(1, 1, 1));
    }
};

}  // namespace commandfuzz
