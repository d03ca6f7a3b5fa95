#include "game/world/WorldMapServices.h"

#include "game/entity/Entity.h"
#include "game/world/World.h"

std::int32_t WorldMapServices::playerIndex(const Player* viewer) const { return viewer != nullptr ? viewer->index : 0; }

std::int32_t WorldMapServices::isVisibleToPlayer(const Player* viewer, const std::vector<EntityHandle>& visibleSet,
                                                 EntityHandle entity) const {
    if (theWorld == nullptr) return 1;
    std::vector<Entity*> sources;
    sources.reserve(visibleSet.size());
    for (EntityHandle handle : visibleSet) {
        Entity* source = handle.resolve();
        if (source != theWorld->getNullEntity()) sources.push_back(source);
    }
    // The map knows an entity by its slot alone: the slot's own serial names
    // it, also when the slot held another entity before.
    const EntityHandle target = theWorld->handleOfSlot(entity.index);
    // The map draws corpses it has seen: the living test belongs to the minimap and the triggers.
    return theWorld->isVisibleInView(const_cast<Player*>(viewer), sources, target, false);
}

std::int32_t WorldMapServices::tickCounter() const { return theWorld != nullptr ? theWorld->tickCount : 0; }

void WorldMapServices::install(bool on) {
    static WorldMapServices services;
    MapWorldServices::install(on ? &services : nullptr);
}
